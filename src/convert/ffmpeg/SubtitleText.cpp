#include "convert/ffmpeg/SubtitleText.h"

#include <QRegularExpression>
#include <QStringList>

#include <cerrno>

namespace convert {

namespace {

// iconv_open's "no descriptor".
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Bytes of the UTF-8 sequence that starts with lead (1 for a stray byte).
int Utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

QString ReduceStyling(const QString& text)
{
    // Any tag but <i>, <b> and their ends; a "<" that opens no tag stays.
    static const QRegularExpression otherTags(QStringLiteral(R"(</?(?![ib]>)[a-zA-Z][^<>]*>)"));
    static const QRegularExpression overrides(QStringLiteral(R"(\{\\[^{}]*\})"));
    QString reduced = text;
    reduced.replace(otherTags, QString());
    reduced.replace(overrides, QString());
    reduced.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A lone CR breaks the line for some players and not for others.
    reduced.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString& line : reduced.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines.join(QLatin1Char('\n'));
}

QString JoinToTwoLines(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= 2)
        return text;
    qsizetype best = 1;
    qsizetype bestLongest = -1;
    for (qsizetype split = 1; split < lines.size(); ++split) {
        const qsizetype first = lines.mid(0, split).join(QLatin1Char(' ')).size();
        const qsizetype second = lines.mid(split).join(QLatin1Char(' ')).size();
        const qsizetype longest = std::max(first, second);
        if (bestLongest < 0 || longest < bestLongest) {
            best = split;
            bestLongest = longest;
        }
    }
    return lines.mid(0, best).join(QLatin1Char(' ')) + QLatin1Char('\n') +
           lines.mid(best).join(QLatin1Char(' '));
}

TextEncoding::~TextEncoding()
{
    if (m_iconv != kNoIconv)
        iconv_close(m_iconv);
}

Status TextEncoding::Open(const QByteArray& name)
{
    const QByteArray upper = name.trimmed().toUpper();
    if (upper.isEmpty() || upper == "UTF-8" || upper == "UTF8")
        return std::nullopt;
    m_iconv = iconv_open(upper.constData(), "UTF-8");
    if (m_iconv == kNoIconv)
        return Failure{QStringLiteral("open encoding"),
                       QStringLiteral("unknown text encoding \"%1\"").arg(QString::fromUtf8(name))};
    return std::nullopt;
}

QByteArray TextEncoding::Encode(const QByteArray& text)
{
    if (m_iconv == kNoIconv)
        return text;
    QByteArray out;
    QByteArray buffer(4096, Qt::Uninitialized);
    // iconv's interface takes a non-const input pointer; it never writes
    // through it.
    char* in = const_cast<char*>(text.constData());
    std::size_t inLeft = static_cast<std::size_t>(text.size());
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = static_cast<std::size_t>(buffer.size());
        const std::size_t result = iconv(m_iconv, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(outLeft));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // A character the encoding cannot hold, or bytes that are no UTF-8.
        const auto skip = std::min<std::size_t>(Utf8Length(static_cast<unsigned char>(*in)), inLeft);
        in += skip;
        inLeft -= skip;
        out.append('?');
        ++m_replaced;
    }
    // A stateful encoding's closing shift sequence.
    char* outPtr = buffer.data();
    std::size_t outLeft = static_cast<std::size_t>(buffer.size());
    iconv(m_iconv, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(outLeft));
    return out;
}

} // namespace convert
