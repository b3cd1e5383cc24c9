/*
 * Encodes and decodes Base64 through two owned buffers, one for the encoded side and one for the
 * decoded side. An input is copied into its own side's buffer first, with whitespace dropped from
 * encoded text. The result is then built in the other buffer group by group, three bytes to four
 * characters and back. Each buffer only grows, in 4096-byte blocks, and is zero-filled on every
 * use.
 */
#include "sites/Base64Coder.h"

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Table markers, above any 6-bit value (0 to 63): a character outside the alphabet, and '='.
constexpr unsigned char kNotInAlphabet = 0xFE;
constexpr unsigned char kPad = 0xFF;
constexpr uint32_t kBlock = 4096;

// Built on the first decode; the static's initialisation is thread-safe.
const std::array<unsigned char, 256>& DecodeTable()
{
    // Every byte not set below keeps kNotInAlphabet.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t;
        t.fill(kNotInAlphabet);
        for (unsigned char i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(kAlphabet[i]);
            t[c] = i;
            // A byte with its top bit set decodes like the same byte without it.
            t[c | 0x80] = i;
        }
        t['='] = kPad;
        t['=' | 0x80] = kPad;
        return t;
    }();
    return table;
}

// Whole blocks with room for at least one byte more than asked for.
uint64_t RoundedCapacity(uint64_t size)
{
    // 0 gives 4096, 4095 gives 4096, and 4096 gives 8192.
    return (size / kBlock + 1) * kBlock;
}

bool FitsCapacity(uint64_t size)
{
    return RoundedCapacity(size) <= std::numeric_limits<uint32_t>::max();
}

// Grows buffer to hold size bytes in whole blocks, then zero-fills it.
void Reserve(std::unique_ptr<unsigned char[]>& buffer, uint32_t& capacity, uint32_t& length,
             uint32_t size)
{
    if (capacity < size) {
        if (!FitsCapacity(size))
            throw std::length_error("CBase64Coder: buffer too large");
        const uint64_t bytes = RoundedCapacity(size);
        // The old buffer is released and the capacity zeroed before allocating. If make_unique
        // throws, the capacity then still matches the null buffer.
        buffer.reset();
        capacity = 0;
        buffer = std::make_unique<unsigned char[]>(bytes);
        capacity = static_cast<uint32_t>(bytes);
    }
    // The whole capacity is cleared, not only size bytes, so bytes past the written length are
    // zero.
    if (buffer)
        std::memset(buffer.get(), 0, capacity);
    length = 0;
}

// Input taken from the coder's own buffer would be wiped by the reservation.
bool PointsInto(const unsigned char* data, const unsigned char* buffer, uint32_t capacity)
{
    if (!buffer)
        return false;
    // std::less_equal gives a total order even for pointers into different objects, where the
    // built-in comparison does not.
    const std::less_equal<const unsigned char*> notAfter;
    return notAfter(buffer, data) && !notAfter(buffer + capacity, data);
}

}  // namespace

// Both buffers are unique_ptrs and free themselves.
CBase64Coder::~CBase64Coder() = default;

void CBase64Coder::EncodeText(const char* text)
{
    if (!text)
        return;
    Encode(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(std::strlen(text)));
}

void CBase64Coder::Encode(const unsigned char* data, uint32_t size)
{
    if (!data)
        return;
    // Checked before anything changes; the encoded side needs twice the size.
    if (!FitsCapacity(2 * uint64_t{size}))
        throw std::length_error("CBase64Coder: input too large to encode");
    SetDecodedInput(data, size);
    ReserveEncoded(2 * size);
    const unsigned char* input = GetDecodedData();
    uint32_t done = 0;
    while (done < size) {
        Group group;
        // Only the last group can hold 1 or 2 bytes.
        group.count = static_cast<unsigned char>(size - done < 3 ? size - done : 3);
        for (unsigned char i = 0; i < group.count; ++i)
            group.bytes[i] = input[done + i];
        // "ABC" (65, 66, 67) splits into 16, 20, 9, 3, written as "QUJD".
        EncodeGroup(group, m_encoded.get() + m_encodedLength);
        m_encodedLength += 4;
        done += group.count;
    }
}

void CBase64Coder::DecodeText(const char* text)
{
    if (!text)
        return;
    Decode(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(std::strlen(text)));
}

void CBase64Coder::Decode(const unsigned char* data, uint32_t size)
{
    if (!data)
        return;
    const auto& table = DecodeTable();
    // After this, m_encoded holds the text with whitespace removed, and decoding reads from there,
    // not from data.
    SetEncodedInput(data, size);
    // The text's size bounds the decoded size, since every four characters give three bytes.
    ReserveDecoded(size);
    const unsigned char* text = m_encoded.get();
    const uint32_t length = m_encodedLength;
    uint32_t done = 0;
    while (done < length) {
        Group group;
        // Text whose length is not a multiple of four ends in a shorter group.
        group.count = static_cast<unsigned char>(length - done < 4 ? length - done : 4);
        for (unsigned char i = 0; i < group.count; ++i) {
            const unsigned char value = table[text[done + i]];
            // A pad in front is kept and takes part in the arithmetic.
            group.bytes[i] = (value == kPad && (i >= 2 || group.count < 4)) ? 0 : value;
        }
        DecodeGroup(group, m_decoded.get() + m_decodedLength);
        // A full group gives three bytes, and a shorter one adds as many bytes as it has
        // characters.
        m_decodedLength += group.count == 4 ? 3 : group.count;
        done += group.count;
    }
}

const unsigned char* CBase64Coder::GetDecodedData() const
{
    return m_decoded.get();
}

const char* CBase64Coder::GetEncodedData() const
{
    return reinterpret_cast<const char*>(m_encoded.get());
}

uint32_t CBase64Coder::GetDecodedSize() const
{
    return m_decodedLength;
}

uint32_t CBase64Coder::GetEncodedSize() const
{
    return m_encodedLength;
}

void CBase64Coder::ReserveEncoded(uint32_t size)
{
    Reserve(m_encoded, m_encodedCapacity, m_encodedLength, size);
}

void CBase64Coder::ReserveDecoded(uint32_t size)
{
    Reserve(m_decoded, m_decodedCapacity, m_decodedLength, size);
}

void CBase64Coder::SetEncodedInput(const unsigned char* data, uint32_t size)
{
    std::vector<unsigned char> held;
    // The copy in held lives until the loop below has read it.
    if (PointsInto(data, m_encoded.get(), m_encodedCapacity)) {
        held.assign(data, data + size);
        data = held.data();
    }
    ReserveEncoded(size);
    for (uint32_t i = 0; i < size; ++i) {
        // Skipped characters take no room, so m_encodedLength counts only the characters kept.
        if (!IsSkippedChar(data[i]))
            m_encoded[m_encodedLength++] = data[i];
    }
}

void CBase64Coder::SetDecodedInput(const unsigned char* data, uint32_t size)
{
    std::vector<unsigned char> held;
    if (PointsInto(data, m_decoded.get(), m_decodedCapacity)) {
        held.assign(data, data + size);
        data = held.data();
    }
    ReserveDecoded(size);
    // When size is 0 and nothing was reserved before, the buffer is still null, and memcpy must
    // not be given it.
    if (size > 0)
        std::memcpy(m_decoded.get(), data, size);
    m_decodedLength = size;
}

void CBase64Coder::EncodeGroup(const Group& group, unsigned char* place)
{
    const auto values = SplitGroup(group);
    for (int i = 0; i < 4; ++i)
        place[i] = static_cast<unsigned char>(kAlphabet[values[i]]);
    // Places past the group's byte count become '=', so a single byte gives two characters and two
    // pads.
    if (group.count < 3)
        place[3] = '=';
    if (group.count < 2)
        place[2] = '=';
}

uint32_t CBase64Coder::DecodeGroup(const Group& group, unsigned char* place)
{
    const auto bytes = JoinGroup(group);
    // real counts the three bytes that are not 0xFF and is returned to the caller.
    uint32_t real = 0;
    for (int i = 0; i < 3; ++i) {
        place[i] = bytes[i];
        if (bytes[i] != 0xFF)
            ++real;
    }
    return real;
}

std::array<unsigned char, 4> CBase64Coder::SplitGroup(const Group& group) const
{
    const unsigned b0 = group.bytes[0];
    const unsigned b1 = group.bytes[1];
    const unsigned b2 = group.bytes[2];
    // Each output value takes 6 bits in turn: the top 6 bits of b0, then its low 2 bits with b1's
    // top 4, then b1's low 4 bits with b2's top 2, then b2's low 6.
    return {static_cast<unsigned char>(b0 >> 2),
            static_cast<unsigned char>(((b0 << 4) | (b1 >> 4)) & 0x3F),
            static_cast<unsigned char>(((b1 << 2) | (b2 >> 6)) & 0x3F),
            static_cast<unsigned char>(b2 & 0x3F)};
}

std::array<unsigned char, 3> CBase64Coder::JoinGroup(const Group& group) const
{
    const unsigned s0 = group.bytes[0];
    const unsigned s1 = group.bytes[1];
    const unsigned s2 = group.bytes[2];
    const unsigned s3 = group.bytes[3];
    // Truncation to a byte is the 8-bit arithmetic stray characters rely on.
    return {static_cast<unsigned char>((s0 << 2) | ((s1 >> 4) & 0x03)),
            static_cast<unsigned char>((s1 << 4) | ((s2 >> 2) & 0x0F)),
            static_cast<unsigned char>((s2 << 6) | (s3 & 0x3F))};
}

bool CBase64Coder::IsSkippedChar(unsigned char c) const
{
    // ASCII 7 to 13, which take in tab, line feed and carriage return, and the space are dropped
    // from text to decode.
    return (c >= 7 && c <= 13) || c == ' ';
}
