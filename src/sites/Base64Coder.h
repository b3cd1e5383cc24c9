#pragma once

#include <array>
#include <cstdint>
#include <memory>

// Base64 without line breaks. Encoded text lands in a zero-filled buffer that
// is always longer than the text, so it also reads as a C string. Every step
// is virtual and the steps call each other through the virtuals, so a site
// with an odd variant can replace one step.
class CBase64Coder {
public:
    // Up to four bytes or six-bit values and how many of them are real.
    struct Group {
        std::array<unsigned char, 4> bytes{};
        unsigned char count = 0;
    };

    CBase64Coder() = default;
    CBase64Coder(const CBase64Coder&) = delete;
    CBase64Coder& operator=(const CBase64Coder&) = delete;
    virtual ~CBase64Coder();

    // A null text changes nothing; the terminator is not encoded.
    virtual void EncodeText(const char* text);
    // Null data changes nothing. Throws std::length_error, before touching
    // anything, when twice the size does not fit the 32-bit capacity.
    virtual void Encode(const unsigned char* data, uint32_t size);
    virtual void DecodeText(const char* text);
    virtual void Decode(const unsigned char* data, uint32_t size);

    virtual const unsigned char* GetDecodedData() const;
    // Zero-terminated; null until something was reserved.
    virtual const char* GetEncodedData() const;
    virtual uint32_t GetDecodedSize() const;
    virtual uint32_t GetEncodedSize() const;

    // Grows the side to hold at least size bytes, zero-fills it and empties
    // it; old contents never survive. Throws std::length_error when the
    // rounded size does not fit 32 bits.
    virtual void ReserveEncoded(uint32_t size);
    virtual void ReserveDecoded(uint32_t size);

    uint32_t GetDecodedCapacity() const { return m_decodedCapacity; }
    uint32_t GetEncodedCapacity() const { return m_encodedCapacity; }

protected:
    // Keeps the bytes for which IsSkippedChar is false.
    virtual void SetEncodedInput(const unsigned char* data, uint32_t size);
    virtual void SetDecodedInput(const unsigned char* data, uint32_t size);
    // Three bytes in, four characters (padded by count) out at place.
    virtual void EncodeGroup(const Group& group, unsigned char* place);
    // Four six-bit values in, three bytes out at place; returns how many of
    // the three are not 0xFF.
    virtual uint32_t DecodeGroup(const Group& group, unsigned char* place);
    virtual std::array<unsigned char, 4> SplitGroup(const Group& group) const;
    virtual std::array<unsigned char, 3> JoinGroup(const Group& group) const;
    virtual bool IsSkippedChar(unsigned char c) const;

private:
    std::unique_ptr<unsigned char[]> m_decoded;
    std::unique_ptr<unsigned char[]> m_encoded;
    uint32_t m_decodedCapacity = 0;
    uint32_t m_encodedCapacity = 0;
    uint32_t m_decodedLength = 0;
    uint32_t m_encodedLength = 0;
};
