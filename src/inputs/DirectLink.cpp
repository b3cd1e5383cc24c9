#include "inputs/DirectLink.h"


#include <QList>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr std::array kVideoExtensions = {"flv", "mp4", "m4v", "mov", "webm", "mkv", "avi",
                                         "3gp", "wmv", "mpg", "mpeg", "ts",  "ogv"};

// The path of "scheme://host/path?query#fragment": from the first '/' after
// the host up to the query or fragment; empty when there is none.
QString PathOf(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = url.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(stop, hostStart);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype slash = url.indexOf(QLatin1Char('/'), hostStart);
    if (slash < 0 || slash >= end)
        return {};
    return url.mid(slash, end - slash);
}

// Each "%" and two hex digits as the byte they name; any other "%" stays.
QByteArray PercentDecoded(const QByteArray& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes += static_cast<char>(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The last segment of the path, percent-decoded.
QString LastSegment(const QString& url)
{
    const QString path = PathOf(url);
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QString::fromUtf8(PercentDecoded(segment.toUtf8()));
}

// name without its last ".extension"; a leading dot alone is no extension.
QString WithoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString Extension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// One parameter's value: a quoted string (backslash escapes undone) or a
// token up to the next ';'.
QByteArray ParameterValue(const QByteArray& text, qsizetype from)
{
    while (from < text.size() && text[from] == ' ')
        ++from;
    if (from < text.size() && text[from] == '"') {
        QByteArray value;
        for (qsizetype i = from + 1; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            value += text[i];
        }
        return value;
    }
    const qsizetype end = text.indexOf(';', from);
    return text.mid(from, end < 0 ? -1 : end - from).trimmed();
}

// Where the value of the parameter "name=" starts; -1 when it is absent.
qsizetype FindParameter(const QByteArray& text, const QByteArray& name)
{
    const QByteArray lower = text.toLower();
    for (qsizetype at = lower.indexOf(name); at >= 0; at = lower.indexOf(name, at + 1)) {
        // A whole parameter name: at the start or after ';' and spaces.
        qsizetype before = at - 1;
        while (before >= 0 && lower[before] == ' ')
            --before;
        if (before >= 0 && lower[before] != ';')
            continue;
        qsizetype after = at + name.size();
        while (after < lower.size() && lower[after] == ' ')
            ++after;
        if (after < lower.size() && lower[after] == '=')
            return after + 1;
    }
    return -1;
}

// "UTF-8'lang'percent-encoded" (RFC 5987); other charsets are taken as
// Latin-1, as that is the only other one the form allows.
QString ExtendedValue(const QByteArray& value)
{
    const QList<QByteArray> parts = value.split('\'');
    if (parts.size() != 3)
        return {};
    const QByteArray bytes = PercentDecoded(parts[2]);
    return parts[0].toLower() == "utf-8" ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

}  // namespace

bool IsWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool HasVideoExtension(const QString& url)
{
    const QString extension = Extension(LastSegment(url));
    for (const char* known : kVideoExtensions) {
        if (extension == QLatin1String(known))
            return true;
    }
    return false;
}

QString LinkName(const QString& url)
{
    return WithoutExtension(LastSegment(url));
}

QString DispositionName(const QByteArray& contentDisposition)
{
    QString name;
    if (const qsizetype at = FindParameter(contentDisposition, "filename*"); at >= 0)
        name = ExtendedValue(ParameterValue(contentDisposition, at));
    if (name.isEmpty()) {
        if (const qsizetype at = FindParameter(contentDisposition, "filename"); at >= 0)
            name = QString::fromUtf8(ParameterValue(contentDisposition, at));
    }
    // A name is a name: any folder part the server sent is not ours to use.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return WithoutExtension(name.mid(slash + 1));
}

InputAnswer RecogniseDirectLink(const QString& typed, PageFetcher&)
{
    if (!IsWebAddress(typed) || !HasVideoExtension(typed))
        return InputAnswer::NotMine();
    FetchTarget target;
    target.streamUrl = typed;
    target.name = {LinkName(typed), NameRule::AnyScript};
    target.origin = InputOrigin::Other;
    return InputAnswer::Fetch(std::move(target));
}

InputAnswer RecogniseOtherLink(const QString& typed, PageFetcher&)
{
    if (!IsWebAddress(typed))
        return InputAnswer::NotMine();
    FetchTarget target;
    target.streamUrl = typed;
    target.mustProve = true;
    // The answer's Content-Disposition may name it better.
    target.name = {LinkName(typed), NameRule::AnyScript};
    target.origin = InputOrigin::Other;
    return InputAnswer::Fetch(std::move(target));
}
