// Bytes in: encoded they decode back to themselves; taken as Base64 text they
// decode without reading or writing out of bounds.

#include "FuzzCheck.h"
#include "sites/Base64Coder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<std::uint32_t>(size);

    CBase64Coder coder;
    coder.Encode(data, length);
    const std::uint32_t encoded = coder.GetEncodedSize();
    FUZZ_CHECK(encoded == (length + 2) / 3 * 4);
    if (encoded > 0) {
        const char* text = coder.GetEncodedData();
        FUZZ_CHECK(std::strlen(text) == encoded);
        CBase64Coder back;
        back.DecodeText(text);
        // Pads decode to zero bytes that are counted.
        FUZZ_CHECK(back.GetDecodedSize() == encoded / 4 * 3);
        FUZZ_CHECK(std::memcmp(back.GetDecodedData(), data, size) == 0);
        for (std::uint32_t i = length; i < back.GetDecodedSize(); ++i)
            FUZZ_CHECK(back.GetDecodedData()[i] == 0);
    }

    CBase64Coder raw;
    raw.Decode(data, length);
    FUZZ_CHECK(raw.GetDecodedSize() <= length);
    return 0;
}
