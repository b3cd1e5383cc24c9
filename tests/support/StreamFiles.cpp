/*
 * Builds HLS and DASH test streams from one synthetic clip by running ffmpeg, and serves a
 * folder's files through the test site server. ClipInputs gives both formats the same lavfi test
 * pattern, sine tone and encoder options, sized by ClipParams. MakeHls and MakeDash add only their
 * muxer options, then list what ffmpeg wrote. ServeFolder types each file by its extension.
 */
#include "support/StreamFiles.h"

#include "support/FlvFiles.h"
#include "support/SiteServer.h"

#include <QDir>

namespace {

QStringList ClipInputs(const ClipParams& clip)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                .arg(clip.width).arg(clip.height).arg(clip.frameRate).arg(clip.seconds),
            "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(clip.seconds),
            // A key frame every second, so every segment starts with one.
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", QString::number(clip.frameRate),
            "-c:a", "aac", "-ac", "1"};
}

// Any other extension, including the DASH segments, is typed video/mp4.
std::string TypeOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".m3u8")))
        return "application/vnd.apple.mpegurl";
    if (name.endsWith(QLatin1String(".mpd")))
        return "application/dash+xml";
    if (name.endsWith(QLatin1String(".ts")))
        return "video/mp2t";
    return "video/mp4";
}

}  // namespace

QStringList MakeHls(const QString& folder, const ClipParams& clip)
{
    const QDir dir(folder);
    RunFfmpeg(ClipInputs(clip) + QStringList{"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                                             "-hls_segment_filename", dir.filePath("seg%d.ts"),
                                             dir.filePath("index.m3u8")});
    // Sorted by name as text, so seg10.ts comes before seg2.ts. Callers get bare names, not paths.
    return dir.entryList(QDir::Files, QDir::Name);
}

QStringList MakeDash(const QString& folder, const ClipParams& clip)
{
    const QDir dir(folder);
    RunFfmpeg(ClipInputs(clip) + QStringList{"-f", "dash", "-seg_duration", "1", "-use_template", "1",
                                             "-use_timeline", "0", "-adaptation_sets",
                                             "id=0,streams=v id=1,streams=a", dir.filePath("manifest.mpd")});
    return dir.entryList(QDir::Files, QDir::Name);
}

void ServeFolder(SiteServer& server, const std::string& urlPrefix, const QString& folder)
{
    const QDir dir(folder);
    // Files only: subfolders are not served, and each URL is the prefix followed by the bare file
    // name.
    for (const QString& name : dir.entryList(QDir::Files))
        server.ServeFile(urlPrefix + name.toStdString(), dir.filePath(name), TypeOf(name));
}
