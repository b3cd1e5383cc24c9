/*
 * Reads the subtitle and caption maps from a video's info JSON by running each subtitle format
 * through the same reader as the video's own answer. Each format object takes the video's headers
 * and cookies when it lacks its own, loses its _type and requested_formats keys, and is reread as
 * a whole answer; only a result with exactly one format is kept.
 */
#include "subtitles/PageSubtitlesReader.h"

#include "extractor/YtDlpAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <variant>

namespace {

// One subtitle format read as yt-dlp's answer reads a video's format, so
// its address and headers follow the same rules.
std::optional<PageFormat> FormatOf(QJsonObject format, const QJsonObject& video)
{
    if (!format.contains(QLatin1String("http_headers")) && video.contains(QLatin1String("http_headers")))
        format.insert(QLatin1String("http_headers"), video.value(QLatin1String("http_headers")));
    if (!format.contains(QLatin1String("cookies")) && video.contains(QLatin1String("cookies")))
        format.insert(QLatin1String("cookies"), video.value(QLatin1String("cookies")));
    format.remove(QLatin1String("_type"));
    format.remove(QLatin1String("requested_formats"));
    // The object is serialized and read as a standalone answer, so the reader's rules for
    // addresses and headers apply to it unchanged.
    const YtDlpAnswer read = ReadYtDlpAnswer(QJsonDocument(format).toJson(QJsonDocument::Compact));
    const auto* found = std::get_if<PageVideo>(&read);
    // Any other result, such as a variant that is not a PageVideo, drops this entry.
    if (!found || found->formats.size() != 1)
        return std::nullopt;
    return found->formats.first();
}

QMap<QString, QList<PageFormat>> MapOf(const QJsonObject& video, const char* key)
{
    QMap<QString, QList<PageFormat>> map;
    const QJsonObject languages = video.value(QLatin1String(key)).toObject();
    for (auto language = languages.begin(); language != languages.end(); ++language) {
        QList<PageFormat> formats;
        for (const QJsonValue& format : language.value().toArray()) {
            if (!format.isObject())
                continue;
            if (std::optional<PageFormat> read = FormatOf(format.toObject(), video))
                formats.append(*read);
        }
        // A language whose formats all fail is left out, so no key maps to an empty list.
        if (!formats.isEmpty())
            map.insert(language.key(), formats);
    }
    return map;
}

}  // namespace

PageSubtitles ReadPageSubtitles(const QByteArray& infoJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(infoJson);
    if (!document.isObject())
        return {};
    const QJsonObject video = document.object();
    return {MapOf(video, "subtitles"), MapOf(video, "automatic_captions")};
}
