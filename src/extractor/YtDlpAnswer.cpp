#include "extractor/YtDlpAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

namespace {

// yt-dlp numbers the videos of an HTML5 page even when there is only one:
// "Title (1)".
QString TitleOf(const QJsonObject& video)
{
    QString title = video.value(QLatin1String("title")).toString().trimmed();
    const QLatin1String firstOfPage(" (1)");
    if (video.value(QLatin1String("extractor_key")).toString() == QLatin1String("HTML5MediaEmbed") &&
        title.endsWith(firstOfPage))
        title.chop(firstOfPage.size());
    return title;
}

// A header line made of what a page's answer put there must stay one line
// with one name.
bool SafeHeader(const QString& name, const QString& value)
{
    const auto breaks = [](const QString& text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
               text.contains(QChar(0));
    };
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char(':')) && !breaks(name) && !breaks(value);
}

QList<QByteArray> HeadersOf(const QJsonObject& video)
{
    QList<QByteArray> headers;
    const QJsonObject fields = video.value(QLatin1String("http_headers")).toObject();
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        const QString value = field.value().toString();
        if (field.value().isString() && SafeHeader(field.key(), value))
            headers.append(field.key().trimmed().toUtf8() + ": " + value.toUtf8());
    }
    const QByteArray cookies = CookieHeaderValue(video.value(QLatin1String("cookies")).toString());
    if (!cookies.isEmpty())
        headers.append("Cookie: " + cookies);
    return headers;
}

YtDlpAnswer VideoOf(const QJsonObject& video)
{
    if (video.contains(QLatin1String("requested_formats")))
        return AnswerError{QStringLiteral(
            "this page's video comes with picture and sound apart, which is not supported yet")};
    PageVideo found;
    found.address = video.value(QLatin1String("url")).toString();
    if (found.address.isEmpty())
        return AnswerError{QStringLiteral("yt-dlp gave no address for the video")};
    found.title = TitleOf(video);
    found.protocol = video.value(QLatin1String("protocol")).toString();
    found.extension = video.value(QLatin1String("ext")).toString();
    found.formatId = video.value(QLatin1String("format_id")).toString();
    found.headers = HeadersOf(video);
    return found;
}

}  // namespace

YtDlpAnswer ReadYtDlpAnswer(const QByteArray& json)
{
    // What yt-dlp prints for a page it found nothing on.
    if (json.trimmed() == "null")
        return NoVideo{};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return AnswerError{QStringLiteral("yt-dlp's answer is not a JSON object")};
    const QJsonObject answer = document.object();
    if (answer.value(QLatin1String("_type")).toString() != QLatin1String("playlist"))
        return VideoOf(answer);
    const QJsonArray entries = answer.value(QLatin1String("entries")).toArray();
    for (const QJsonValue& entry : entries) {
        // yt-dlp leaves null where an entry could not be read.
        if (entry.isObject())
            return VideoOf(entry.toObject());
    }
    return NoVideo{};
}

QByteArray CookieHeaderValue(const QString& cookies)
{
    static const QStringList attributes = {
        QStringLiteral("domain"),  QStringLiteral("path"),     QStringLiteral("secure"),
        QStringLiteral("expires"), QStringLiteral("max-age"),  QStringLiteral("httponly"),
        QStringLiteral("samesite"), QStringLiteral("version"), QStringLiteral("comment"),
    };
    QStringList pairs;
    for (const QString& part : cookies.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? item : item.left(equals)).trimmed();
        if (equals <= 0 || attributes.contains(name.toLower()) || !SafeHeader(name, item))
            continue;
        pairs.append(item);
    }
    return pairs.join(QLatin1String("; ")).toUtf8();
}
