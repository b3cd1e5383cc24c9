#include "sites/UnescapeUrl.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr char16_t kUnsafe[] = u" \"<>#{}|\\^~[]`";
constexpr char16_t kReserved[] = u"$&+,./:;=?@-_!*()'";
constexpr char16_t kReplacement = 0xFFFD;

int HexValue(QChar c)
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

// The byte of the escape at pos, or -1 when two hex digits do not follow it.
// The end of the text counts as a non-digit.
int EscapedByte(const QString& text, qsizetype pos)
{
    if (pos + 2 >= text.size())
        return -1;
    const int high = HexValue(text[pos + 1]);
    const int low = HexValue(text[pos + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool InTable(const char16_t* table, int byte)
{
    for (; *table; ++table) {
        if (*table == byte)
            return true;
    }
    return false;
}

// Escapes that are decoded on their own: control characters (0x1F is not
// one here), unsafe and reserved characters. Looked up in a table built once.
bool DecodedAlone(int byte)
{
    static const auto table = [] {
        std::array<bool, 256> alone{};
        for (int b = 0; b < 256; ++b)
            alone[b] = b < 0x1F || b == 0x7F || InTable(kUnsafe, b) || InTable(kReserved, b);
        return alone;
    }();
    return table[byte];
}

// Only a complete two-byte UTF-8 sequence gives a character; anything else
// still collapses to one replacement character, never to a zero.
QChar DecodePair(int lead, int trail)
{
    if (lead < 0xC2 || lead > 0xDF || (trail & 0xC0) != 0x80)
        return QChar(kReplacement);
    return QChar(char16_t(((lead & 0x1F) << 6) | (trail & 0x3F)));
}

[[noreturn]] void ThrowTrailingPercent()
{
    throw std::invalid_argument("UnescapeUrl: '%' at the end of the address");
}

}  // namespace

QString UnescapeUrl(const QString& url)
{
    // Written front to back into a buffer of the input's size (decoding only
    // shortens): the work stays linear however many escapes there are.
    // Positions are those of the input; a decoded character is never looked
    // at again.
    const qsizetype size = url.size();
    qsizetype pos = url.indexOf(u'%');
    if (pos < 0)
        return url;
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(url.utf16());
    qsizetype copied = 0;
    auto decodeTo = [&](qsizetype length, QChar c) {
        out = std::copy(in + copied, in + pos, out);
        *out++ = c.unicode();
        copied = pos + length;
    };
    while (pos >= 0) {
        if (pos == size - 1)
            ThrowTrailingPercent();
        qsizetype next = pos + 1;
        const int byte = EscapedByte(url, pos);
        if (byte >= 0) {
            if (DecodedAlone(byte)) {
                decodeTo(3, QChar(char16_t(byte)));
                next = pos + 3;
            } else if (pos + 3 < size && in[pos + 3] == u'%') {
                // A second '%' in the last place needs no check here: the
                // escape stays and the loop throws on reaching it.
                const int trail = EscapedByte(url, pos + 3);
                if (trail >= 0) {
                    decodeTo(6, DecodePair(byte, trail));
                    next = pos + 6;
                }
            }
        }
        if (next >= size)
            break;
        pos = url.indexOf(u'%', next);
    }
    out = std::copy(in + copied, in + size, out);
    text.truncate(out - reinterpret_cast<const char16_t*>(text.constData()));
    return text;
}
