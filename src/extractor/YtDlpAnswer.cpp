/*
 * Parses yt-dlp's -J output into a YtDlpAnswer: NoVideo, AnswerError, a PageVideo or a PageList.
 * ReadYtDlpAnswer dispatches on _type. A playlist goes through PlaylistOf, which may turn a single
 * resolved entry into a video; anything else is read by VideoOf, which reads each format with
 * FormatOf. Header fields from the answer must pass SafeHeader before they become request lines.
 * CookieHeaderValue reduces yt-dlp's cookie string to plain name=value pairs.
 */
#include "extractor/YtDlpAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

QString Text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// yt-dlp numbers the videos of an HTML5 page even when there is only one:
// "Title (1)". Where the page holds more, the number tells them apart.
QString TitleOf(const QJsonObject& video)
{
    // For example, "Clip (1)" from HTML5MediaEmbed becomes "Clip" when playlist_count is 1 or
    // missing. At a count of 2 it stays "Clip (1)".
    QString title = Text(video, "title").trimmed();
    const QLatin1String firstOfPage(" (1)");
    if (Text(video, "extractor_key") == QLatin1String("HTML5MediaEmbed") &&
        video.value(QLatin1String("playlist_count")).toInt(1) <= 1 && title.endsWith(firstOfPage))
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
    // Rejects an empty name, a colon in the name, and CR, LF or NUL anywhere, since each of these
    // would split the line or add another header.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char(':')) && !breaks(name) && !breaks(value);
}

QList<QByteArray> HeadersOf(const QJsonObject& video)
{
    QList<QByteArray> headers;
    const QJsonObject fields = video.value(QLatin1String("http_headers")).toObject();
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        const QString value = field.value().toString();
        // A non-string value is skipped. Names are trimmed and values kept as given, and the lines
        // follow QJsonObject's sorted key order.
        if (field.value().isString() && SafeHeader(field.key(), value))
            headers.append(field.key().trimmed().toUtf8() + ": " + value.toUtf8());
    }
    // Cookies come from the same object as the headers: the format's own when it has http_headers,
    // otherwise the video's.
    const QByteArray cookies = CookieHeaderValue(video.value(QLatin1String("cookies")).toString());
    if (!cookies.isEmpty())
        headers.append("Cookie: " + cookies);
    return headers;
}

// A codec of "none" is yt-dlp's word for a stream the format lacks; a
// missing one says nothing.
bool Has(const QJsonObject& format, const char* codec)
{
    // A missing key gives an empty string, so the stream counts as present.
    return Text(format, codec) != QLatin1String("none");
}

PageFormat FormatOf(const QJsonObject& format, const QJsonObject& video)
{
    PageFormat found;
    found.address = Text(format, "url");
    found.protocol = Text(format, "protocol");
    found.extension = Text(format, "ext");
    found.formatId = Text(format, "format_id");
    // A requested format without headers of its own gets the video's.
    found.headers = HeadersOf(format.contains(QLatin1String("http_headers")) ? format : video);
    found.hasVideo = Has(format, "vcodec");
    found.hasAudio = Has(format, "acodec");
    const double chunk =
        format.value(QLatin1String("downloader_options")).toObject().value(QLatin1String("http_chunk_size")).toDouble();
    found.chunkSize = chunk >= 1 ? static_cast<qint64>(chunk) : 0;
    const double size = format.value(QLatin1String("filesize")).toDouble();
    found.fileSize = size >= 1 ? static_cast<qint64>(size) : 0;
    return found;
}

YtDlpAnswer VideoOf(const QJsonObject& video, QByteArray infoJson)
{
    PageVideo found;
    found.title = TitleOf(video);
    found.infoJson = std::move(infoJson);
    const QJsonValue requested = video.value(QLatin1String("requested_formats"));
    // With requested_formats, each entry is read as a format. Otherwise the video object itself
    // carries the one format's fields.
    if (requested.isArray()) {
        for (const QJsonValue& format : requested.toArray())
            found.formats.append(FormatOf(format.toObject(), video));
    } else {
        found.formats.append(FormatOf(video, video));
    }
    // An empty requested_formats array, or any format without a url, turns the whole answer into
    // an error.
    const bool noAddress = found.formats.isEmpty() ||
                           std::any_of(found.formats.cbegin(), found.formats.cend(),
                                       [](const PageFormat& format) { return format.address.isEmpty(); });
    if (noAddress)
        return AnswerError{QStringLiteral("yt-dlp gave no address for the video")};
    // The picture first, then the sound.
    std::stable_sort(found.formats.begin(), found.formats.end(),
                     [](const PageFormat& a, const PageFormat& b) { return a.hasVideo && !b.hasVideo; });
    return found;
}

// An entry that yt-dlp resolved, formats chosen; a flat listing's entries
// ("url", "url_transparent") and nested playlists only name their page.
bool Resolved(const QJsonObject& entry)
{
    const QString type = Text(entry, "_type");
    // A missing _type counts as resolved, as it does for the top-level answer.
    return type.isEmpty() || type == QLatin1String("video");
}

YtDlpAnswer PlaylistOf(const QJsonObject& playlist)
{
    const QString title = Text(playlist, "title").trimmed();
    const QJsonArray entries = playlist.value(QLatin1String("entries")).toArray();
    PageList list;
    list.title = title;
    QJsonObject only;
    // only ends up holding the last object entry, and it is used only when exactly one entry was
    // kept, in which case it is that entry.
    for (qsizetype at = 0; at < entries.size(); ++at) {
        // yt-dlp leaves null where an entry could not be read.
        if (!entries[at].isObject())
            continue;
        only = entries[at].toObject();
        PageEntry entry;
        const int index = only.value(QLatin1String("playlist_index")).toInt();
        // A missing or non-positive playlist_index falls back to the array position, and skipped
        // nulls still count: the third element becomes 3.
        entry.position = index > 0 ? index : int(at) + 1;
        entry.title = Text(only, "title").trimmed();
        if (entry.title.isEmpty())
            entry.title = title.isEmpty() ? QStringLiteral("Video %1").arg(entry.position)
                                          : QStringLiteral("%1 (%2)").arg(title).arg(entry.position);
        list.entries.append(entry);
    }
    if (list.entries.isEmpty())
        return NoVideo{};
    // A single unresolved entry stays a one-entry list, which Extract then reads again by its
    // position.
    if (list.entries.size() == 1 && Resolved(only))
        return VideoOf(only, QJsonDocument(only).toJson(QJsonDocument::Compact));
    return list;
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
    if (Text(answer, "_type") == QLatin1String("playlist"))
        return PlaylistOf(answer);
    // The whole answer, trimmed, becomes the video's infoJson.
    return VideoOf(answer, json.trimmed());
}

QByteArray CookieHeaderValue(const QString& cookies)
{
    static const QStringList attributes = {
        QStringLiteral("domain"),  QStringLiteral("path"),     QStringLiteral("secure"),
        QStringLiteral("expires"), QStringLiteral("max-age"),  QStringLiteral("httponly"),
        QStringLiteral("samesite"), QStringLiteral("version"), QStringLiteral("comment"),
    };
    QStringList pairs;
    // For example, "a=1; Path=/; b=2; Secure" yields "a=1; b=2". Attribute names are matched in
    // any case, and parts without "=" or with nothing before it are dropped.
    for (const QString& part : cookies.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? item : item.left(equals)).trimmed();
        // SafeHeader also rejects any name that contains a colon or a line break or NUL anywhere
        // in the pair.
        if (equals <= 0 || attributes.contains(name.toLower()) || !SafeHeader(name, item))
            continue;
        pairs.append(item);
    }
    return pairs.join(QLatin1String("; ")).toUtf8();
}
