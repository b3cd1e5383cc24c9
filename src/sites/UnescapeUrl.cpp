#include "sites/UnescapeUrl.h"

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
    // Built front to back: text before a decoded escape is copied once, so
    // the work stays linear however many escapes there are. Positions are
    // those of the input; a decoded character is never looked at again.
    const qsizetype size = url.size();
    QString text;
    qsizetype copied = 0;
    auto decodeTo = [&](qsizetype pos, qsizetype length, QChar c) {
        if (text.isNull())
            text.reserve(size);
        text.append(QStringView(url).mid(copied, pos - copied));
        text.append(c);
        copied = pos + length;
    };
    qsizetype pos = url.indexOf(u'%');
    while (pos >= 0) {
        if (pos == size - 1)
            ThrowTrailingPercent();
        qsizetype next = pos + 1;
        const int byte = EscapedByte(url, pos);
        if (byte >= 0) {
            if (byte < 0x1F || byte == 0x7F || InTable(kUnsafe, byte) || InTable(kReserved, byte)) {
                decodeTo(pos, 3, QChar(char16_t(byte)));
                next = pos + 3;
            } else if (pos + 3 < size && url[pos + 3] == u'%') {
                // A second '%' in the last place needs no check here: the
                // escape stays and the loop throws on reaching it.
                const int trail = EscapedByte(url, pos + 3);
                if (trail >= 0) {
                    decodeTo(pos, 6, DecodePair(byte, trail));
                    next = pos + 6;
                }
            }
        }
        if (next >= size)
            break;
        pos = url.indexOf(u'%', next);
    }
    if (copied == 0)
        return url;
    text.append(QStringView(url).mid(copied));
    return text;
}
