/*
 * Checks CBase64Coder through its public encode and decode calls, its buffer getters and the steps
 * subclasses can override. Each test either builds a fresh coder or reuses one, to check that a
 * later call replaces earlier results. Results are read back through EncodedText and DecodedBytes,
 * which copy exactly the reported sizes. Encoding also stores the input on the decoded side, so
 * one call is checked from both views. Capacities grow in 4096-byte blocks, and the tail past the
 * content must be zero, which lets the encoded buffer be read as a C string.
 */
#include "sites/Base64Coder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies by the reported size rather than up to the first zero, so the comparison sees exactly the
// length the coder claims.
std::string EncodedText(const CBase64Coder& coder)
{
    return std::string(coder.GetEncodedData(), coder.GetEncodedSize());
}

// Reading as a string keeps embedded zero bytes and bytes above 0x7F, which several decode cases
// produce.
std::string DecodedBytes(const CBase64Coder& coder)
{
    return std::string(reinterpret_cast<const char*>(coder.GetDecodedData()),
                       coder.GetDecodedSize());
}

// True when every byte from the end of the content to the end of the buffer is zero.
bool ZeroAfter(const unsigned char* buffer, uint32_t length, uint32_t capacity)
{
    // An empty range, where length equals capacity, reports true. The caller must not pass a
    // capacity larger than the real buffer.
    for (uint32_t i = length; i < capacity; ++i) {
        if (buffer[i] != 0)
            return false;
    }
    return true;
}

// Inputs of length 1, 2 and 3 cover each remainder mod 3: one leftover byte gives two pads, two
// give one, and a full group gives none. The last entry checks that a zero byte and high bytes are
// encoded as data.
TEST(Base64CoderTest, EncodesKnownVectors)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {"ab", "YWI="},
        {"a", "YQ=="},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    // One coder runs through every case in order, so after "foobar" it encodes "abc". The strict
    // string check fails if characters from the longer result remain past the new end.
    CBase64Coder reused;
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(plain);
        CBase64Coder coder;
        coder.Encode(reinterpret_cast<const unsigned char*>(plain.data()),
                     static_cast<uint32_t>(plain.size()));
        EXPECT_EQ(EncodedText(coder), encoded);
        EXPECT_EQ(DecodedBytes(coder), plain);

        // A coder that held a longer result must not leak it into a shorter one.
        reused.Encode(reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<uint32_t>(plain.size()));
        EXPECT_EQ(EncodedText(reused), encoded);
        // Only the empty input, first in the list, leaves this buffer null.
        if (reused.GetEncodedData()) {
            EXPECT_STREQ(reused.GetEncodedData(), encoded.c_str());
        }
    }
}

// Empty input must leave both buffers unallocated, so callers must handle a null pointer paired
// with size zero.
TEST(Base64CoderTest, EmptyInputAllocatesNothing)
{
    CBase64Coder coder;
    coder.EncodeText("");
    EXPECT_EQ(coder.GetEncodedSize(), 0u);
    EXPECT_EQ(coder.GetEncodedData(), nullptr);
    EXPECT_EQ(coder.GetDecodedData(), nullptr);
    EXPECT_EQ(coder.GetEncodedCapacity(), 0u);
    EXPECT_EQ(coder.GetDecodedCapacity(), 0u);

    coder.DecodeText("");
    EXPECT_EQ(coder.GetDecodedSize(), 0u);
    EXPECT_EQ(coder.GetDecodedData(), nullptr);
}

// Worked example: 2048 bytes give 2*2048/4096+1 = 2 blocks, which is 8192, and 5000 bytes give
// 10000/4096+1 = 3 blocks, which is 12288. Because the encoded text is about 4n/3, the tail is
// always zero.
TEST(Base64CoderTest, EncodedTextIsZeroTerminatedInWholeBlocks)
{
    const std::vector<std::pair<uint32_t, uint32_t>> sizes = {
        // input size, encoded capacity: (2n / 4096 + 1) * 4096
        {1, 4096}, {57, 4096}, {2047, 4096}, {2048, 8192}, {5000, 12288},
    };
    for (const auto& [size, capacity] : sizes) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> data(size, 0xA5);
        CBase64Coder coder;
        coder.Encode(data.data(), size);

        EXPECT_EQ(coder.GetEncodedCapacity(), capacity);
        EXPECT_EQ(coder.GetDecodedCapacity(), (size / 4096 + 1) * 4096);
        // For 5000 bytes: 5002/3 = 1667 groups of four, so 6668 characters, padding included.
        EXPECT_EQ(coder.GetEncodedSize(), (size + 2) / 3 * 4);
        const auto* encoded = reinterpret_cast<const unsigned char*>(coder.GetEncodedData());
        EXPECT_TRUE(ZeroAfter(encoded, coder.GetEncodedSize(), capacity));
        // One line however long the input.
        EXPECT_EQ(std::strlen(coder.GetEncodedData()), coder.GetEncodedSize());
        EXPECT_EQ(std::string(coder.GetEncodedData()).find_first_of("\r\n"), std::string::npos);
    }
}

// Rounding goes to the next multiple of 4096 strictly above the request, so a request of exactly
// 4096 gets 8192.
TEST(Base64CoderTest, ReserveRoundsUpAndForgetsContents)
{
    const std::vector<std::pair<uint32_t, uint32_t>> sizes = {
        {1, 4096}, {4095, 4096}, {4096, 8192}, {8191, 8192},
    };
    for (const auto& [size, capacity] : sizes) {
        SCOPED_TRACE(size);
        CBase64Coder coder;
        coder.ReserveDecoded(size);
        coder.ReserveEncoded(size);
        EXPECT_EQ(coder.GetDecodedCapacity(), capacity);
        EXPECT_EQ(coder.GetEncodedCapacity(), capacity);
    }

    CBase64Coder coder;
    coder.ReserveDecoded(0);
    EXPECT_EQ(coder.GetDecodedData(), nullptr);
    EXPECT_EQ(coder.GetDecodedCapacity(), 0u);

    // The encode gives both buffers one 4096 block, so the later requests of 10 and 0 fit inside
    // what is already held.
    coder.EncodeText("some text to forget");
    const char* encodedBefore = coder.GetEncodedData();
    coder.ReserveEncoded(10);  // fits: same buffer, but wiped
    // The unchanged pointer shows that a request within capacity reuses the buffer instead of
    // reallocating it.
    EXPECT_EQ(coder.GetEncodedData(), encodedBefore);
    EXPECT_EQ(coder.GetEncodedSize(), 0u);
    EXPECT_EQ(coder.GetEncodedCapacity(), 4096u);
    EXPECT_TRUE(ZeroAfter(reinterpret_cast<const unsigned char*>(coder.GetEncodedData()), 0, 4096));

    coder.ReserveDecoded(0);  // a zero request still wipes an existing buffer
    EXPECT_NE(coder.GetDecodedData(), nullptr);
    EXPECT_EQ(coder.GetDecodedSize(), 0u);
    EXPECT_TRUE(ZeroAfter(coder.GetDecodedData(), 0, coder.GetDecodedCapacity()));

    // A request of 5000 exceeds the 4096 held, so the buffer grows to 8192, and the new block must
    // also be all zero.
    coder.ReserveDecoded(5000);
    EXPECT_EQ(coder.GetDecodedCapacity(), 8192u);
    EXPECT_TRUE(ZeroAfter(coder.GetDecodedData(), 0, 8192));
}

// The largest uint32 cannot be rounded up to a 4096 multiple within 32 bits. 0x80000000 input
// bytes need an encoded capacity of about 2n, which is 2^32. Both must throw before touching the
// one-byte array, whose real size is far smaller than the size claimed.
TEST(Base64CoderTest, RejectsSizesBeyondThirtyTwoBits)
{
    CBase64Coder coder;
    coder.EncodeText("abc");
    EXPECT_THROW(coder.ReserveDecoded(std::numeric_limits<uint32_t>::max()), std::length_error);
    // The size is checked before a single input byte is read.
    const unsigned char small[1] = {'x'};
    EXPECT_THROW(coder.Encode(small, 0x80000000u), std::length_error);
    // A call that throws leaves the previous results intact.
    EXPECT_EQ(EncodedText(coder), "YWJj");
    EXPECT_EQ(DecodedBytes(coder), "abc");
}

// A full group of four always yields three bytes, with '=' read as zero. A trailing remainder of
// one to three characters, pads counted, yields that many bytes: "YWJ" gives three and "YQ" gives
// two. The skipped set covers at least space, tab, CR, LF, VT, FF and BEL but not 0x0E. Bytes with
// the high bit set are read by their low seven bits.
TEST(Base64CoderTest, DecodesGroupsAndRemainders)
{
    struct Case {
        const char* name;
        std::string encoded;
        std::string decoded;
    };
    const std::vector<Case> cases = {
        {"full group", "YWJj", "abc"},
        {"pads give zero bytes", "YWI=", std::string("ab\0", 3)},
        {"two pads", "QQ==", std::string("A\0\0", 3)},
        {"several groups", "Zm9vYmFy", "foobar"},
        {"three left over", "YWJ", "ab@"},
        {"two left over", "YQ", std::string("a\0", 2)},
        {"one left over", "YWJjZ", "abc\x64"},
        {"pad in a remainder", "YQ=", std::string("a\0\0", 3)},
        {"white space skipped", "Y W\tJ\r\nj\v\f\a", "abc"},
        {"high bit ignored", "\xD9\xD7\xCA\xEA", "abc"},
        {"stray chars take part", "!!!!", "\xFB\xEF\xBE"},
        {"leading pads take part", "==QQ", "\xFF\xF4\x10"},
        {"control char 14 not skipped", "\x0EQQQ", "\xF9\x04\x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBase64Coder coder;
        coder.DecodeText(c.encoded.c_str());
        EXPECT_EQ(DecodedBytes(coder), c.decoded);
    }
}

// A null text is a no-op: it neither clears nor allocates, and earlier results survive.
TEST(Base64CoderTest, NullTextChangesNothing)
{
    CBase64Coder coder;
    coder.EncodeText(nullptr);
    coder.DecodeText(nullptr);
    EXPECT_EQ(coder.GetEncodedData(), nullptr);
    EXPECT_EQ(coder.GetDecodedData(), nullptr);

    coder.EncodeText("abc");
    coder.EncodeText(nullptr);
    coder.DecodeText(nullptr);
    EXPECT_EQ(EncodedText(coder), "YWJj");
    EXPECT_EQ(DecodedBytes(coder), "abc");
}

// Input may live in the coder's own buffers, so the coder must finish reading its input before it
// replaces or wipes the buffer that holds it.
TEST(Base64CoderTest, AcceptsItsOwnBuffersAsInput)
{
    CBase64Coder coder;
    coder.EncodeText("hello world!");
    coder.DecodeText(coder.GetEncodedData());
    EXPECT_EQ(DecodedBytes(coder), "hello world!");

    coder.Encode(coder.GetDecodedData(), coder.GetDecodedSize());
    EXPECT_EQ(EncodedText(coder), "aGVsbG8gd29ybGQh");
}

// Accepts '-' as a separator too.
class CDashSkippingCoder : public CBase64Coder {
protected:
    // Adds one character to the skip set and leaves the rest to the base, so whitespace is still
    // skipped.
    bool IsSkippedChar(unsigned char c) const override
    {
        return c == '-' || CBase64Coder::IsSkippedChar(c);
    }
};

// Uses the URL-safe alphabet's last two characters.
class CUrlSafeCoder : public CBase64Coder {
protected:
    // The base writes four characters into place, which are then rewritten; place must have at
    // least four writable characters.
    void EncodeGroup(const Group& group, unsigned char* place) override
    {
        CBase64Coder::EncodeGroup(group, place);
        for (int i = 0; i < 4; ++i) {
            if (place[i] == '+')
                place[i] = '-';
            else if (place[i] == '/')
                place[i] = '_';
        }
    }
};

// Without its dashes, "YW-Jj-Zm9v" is two full groups. The base coder reads each dash as data, so
// its groups shift and the output differs. 0xFB 0xFF give the values 62, 63 and 60 plus a pad, so
// only the first two characters are affected by the alphabet swap.
TEST(Base64CoderTest, SubclassReplacesOneStep)
{
    CDashSkippingCoder dashes;
    dashes.DecodeText("YW-Jj-Zm9v");
    EXPECT_EQ(DecodedBytes(dashes), "abcfoo");

    CBase64Coder plain;
    plain.DecodeText("YW-Jj-Zm9v");
    EXPECT_NE(DecodedBytes(plain), "abcfoo");

    CUrlSafeCoder urlSafe;
    const unsigned char data[] = {0xFB, 0xFF};
    urlSafe.Encode(data, sizeof data);
    EXPECT_EQ(EncodedText(urlSafe), "-_8=");
}

// Makes the protected DecodeGroup public so a test can call it on one group.
class CExposedCoder : public CBase64Coder {
public:
    using CBase64Coder::DecodeGroup;
};

// The return value counts output bytes not equal to 0xFF, while all three bytes are still written.
// For example, values 0x3F 0x3F 0x3C 0 pack to 0xFF 0xFF 0x00, so the count is one.
TEST(Base64CoderTest, DecodeGroupCountsBytesOtherThanFF)
{
    struct Case {
        CBase64Coder::Group values;
        std::string bytes;
        uint32_t real;
    };
    const std::vector<Case> cases = {
        {{{24, 22, 9, 35}, 4}, "abc", 3},
        {{{0x3F, 0x3F, 0x3F, 0x3F}, 4}, "\xFF\xFF\xFF", 0},
        {{{0x3F, 0x3F, 0x3C, 0}, 4}, std::string("\xFF\xFF\0", 3), 1},
        {{{0x3F, 0x30, 0, 0}, 4}, std::string("\xFF\0\0", 3), 2},
    };
    CExposedCoder coder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        unsigned char out[3] = {};
        EXPECT_EQ(coder.DecodeGroup(c.values, out), c.real);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), c.bytes);
    }
}

// The decode table is built on the first decode. A threadsafe death test runs
// this in a fresh process, so the two threads really race to build it.
TEST(Base64CoderDeathTest, ConcurrentFirstDecodes)
{
    // The threadsafe style re-runs the test binary for the child process, so the table is still
    // unbuilt when both threads start decoding.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string results[2];
            auto work = [&results](int slot) {
                CBase64Coder coder;
                coder.DecodeText(slot == 0 ? "Zm9vYmFy" : "aGVsbG8=");
                results[slot] = DecodedBytes(coder);
            };
            std::thread first(work, 0);
            std::thread second(work, 1);
            first.join();
            second.join();
            const bool right = results[0] == "foobar" && results[1] == std::string("hello\0", 6);
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
