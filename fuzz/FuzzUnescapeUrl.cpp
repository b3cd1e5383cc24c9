// Escaped address in, decoded address out, checked against a plain
// replace-in-place decoder that follows the rules step by step (slow on long
// texts, fine for fuzz inputs).

#include "FuzzCheck.h"
#include "sites/UnescapeUrl.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace {

// The value of one hexadecimal digit in either case, or -1 for any other character.
int Hex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The byte escaped at pos as "%XY": for "%2F" it is 0x2F. It is -1 unless two hex digits follow
// inside the text.
int Byte(const QString& text, qsizetype pos)
{
    if (pos + 2 >= text.size() || Hex(text[pos + 1]) < 0 || Hex(text[pos + 2]) < 0)
        return -1;
    return Hex(text[pos + 1]) * 16 + Hex(text[pos + 2]);
}

// nullopt where the decoder must throw.
std::optional<QString> Reference(QString text)
{
    // Bytes below 0x1F, 0x7F and these characters decode on their own. Any other escape decodes
    // only as the first of a pair, and one that is neither stays as written.
    const QString single = QStringLiteral(" \"<>#{}|\\^~[]`$&+,./:;=?@-_!*()'");
    qsizetype pos = text.indexOf(u'%');
    while (pos >= 0) {
        if (pos == text.size() - 1)
            return std::nullopt;
        const int b = Byte(text, pos);
        if (b >= 0) {
            if (b < 0x1F || b == 0x7F || single.contains(QChar(char16_t(b)))) {
                text.replace(pos, 3, QChar(char16_t(b)));
            } else if (pos + 3 < text.size() && text[pos + 3] == u'%' && Byte(text, pos + 3) >= 0) {
                const int d = Byte(text, pos + 3);
                // A two-byte UTF-8 sequence becomes its character: for "%C3%A9", b is 0xC3 and d
                // is 0xA9, giving (3 << 6) | 0x29 = 0xE9. Any other pair becomes U+FFFD.
                const bool pair = b >= 0xC2 && b <= 0xDF && (d & 0xC0) == 0x80;
                text.replace(pos, 6, QChar(pair ? char16_t(((b & 0x1F) << 6) | (d & 0x3F)) : char16_t(0xFFFD)));
            }
        }
        if (pos + 1 >= text.size())
            break;
        // Searching from pos + 1 skips the character just written, or the '%' of an escape left as
        // written.
        pos = text.indexOf(u'%', pos + 1);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString url =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> expected = Reference(url);
    std::optional<QString> result;
    try {
        result = UnescapeUrl(url);
    } catch (const std::invalid_argument&) {
    }
    // The decoder under test must throw exactly where the reference gives nullopt.
    FUZZ_CHECK(result.has_value() == expected.has_value());
    if (result) {
        FUZZ_CHECK(*result == *expected);
        FUZZ_CHECK(result->size() <= url.size());
    }
    return 0;
}
