/*
 * Keeps the window's waiting videos across runs as one JSON file under the state folder. SaveQueue
 * turns each video into an object and writes the list through WriteDurably, with a format number
 * and the UTC time of writing; an empty list deletes the file instead. LoadQueue reads the file
 * back. It drops the whole list, with a note, when the format, the time or any one video cannot be
 * parsed, or when Expired says the list is too old. Whenever the loaded list ends up empty the
 * file is removed, so a dropped queue is not read again at the next start.
 */
#include "keep/KeptQueue.h"

#include "keep/DurableFile.h"
#include "keep/KeptDays.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// Written into each file and checked on load: a file carrying any other number counts as
// unreadable and is dropped.
constexpr int kQueueFormat = 1;

QString QueuePath(const QString& stateFolder)
{
    return QDir(stateFolder).filePath(QStringLiteral("queue.json"));
}

QJsonObject VideoJson(const QueuedVideo& video)
{
    return {{"address", video.address},
            {"folder", video.folder},
            {"profile", video.profile == ConvertProfile::Original ? "original" : "player"},
            {"position", video.item.position},
            {"title", video.item.title}};
}

// Gives nothing when the address is blank, the folder is empty, the position is negative or
// missing (toInt(-1) turns a missing one into -1), or the profile is neither of the two spellings;
// an unknown profile is still refused even though the line before defaulted it to Player.
std::optional<QueuedVideo> ParseVideo(const QJsonObject& object)
{
    QueuedVideo video;
    video.address = object.value("address").toString();
    video.folder = object.value("folder").toString();
    const QString profile = object.value("profile").toString();
    video.profile = profile == QLatin1String("original") ? ConvertProfile::Original : ConvertProfile::Player;
    video.item.position = object.value("position").toInt(-1);
    video.item.title = object.value("title").toString();
    if (video.address.trimmed().isEmpty() || video.folder.isEmpty() || video.item.position < 0 ||
        (profile != QLatin1String("original") && profile != QLatin1String("player")))
        return std::nullopt;
    return video;
}

}  // namespace

void SaveQueue(const QString& stateFolder, const QList<QueuedVideo>& videos)
{
    if (videos.isEmpty()) {
        QFile::remove(QueuePath(stateFolder));
        return;
    }
    QDir().mkpath(stateFolder);
    QJsonArray list;
    for (const QueuedVideo& video : videos)
        list.append(VideoJson(video));
    const QJsonObject object{{"format", kQueueFormat},
                             {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                             {"videos", list}};
    WriteDurably(QueuePath(stateFolder), QJsonDocument(object).toJson());
}

KeptQueue LoadQueue(const QString& stateFolder, const QDateTime& now)
{
    QFile file(QueuePath(stateFolder));
    if (!file.exists())
        return {};
    KeptQueue kept;
    // Reads at most 16 MiB; a file that cannot be opened or parsed gives an empty object, so the
    // format check fails and the queue is dropped.
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.read(16 << 20)) : QJsonDocument();
    const QJsonObject object = document.object();
    const QDateTime time = QDateTime::fromString(object.value("time").toString(), Qt::ISODate);
    bool readable = object.value("format").toInt() == kQueueFormat && time.isValid();
    for (const QJsonValue& value : object.value("videos").toArray()) {
        const std::optional<QueuedVideo> video = ParseVideo(value.toObject());
        // One bad entry spoils the whole list: good entries are still collected here, but they are
        // replaced by the empty list below.
        readable = readable && video.has_value();
        if (video)
            kept.videos << *video;
    }
    if (!readable) {
        kept = {{}, QStringLiteral("The list of waiting videos could not be read; it was dropped")};
    } else if (Expired(time, now)) {
        kept = {{}, QStringLiteral("The list of waiting videos was older than %1 days; it was dropped").arg(kKeptDays)};
    }
    // Also reached when the file held a valid but empty list.
    if (kept.videos.isEmpty())
        file.remove();
    return kept;
}
