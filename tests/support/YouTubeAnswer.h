#pragma once

#include "support/MediaFiles.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

// One format of a YouTube-shaped answer, as today's YouTube lists it.
struct ShapedFormat {
    const char* id;
    const char* ext;
    int height;  // 0: sound only
    const char* vcodec;
    const char* acodec;
    double tbr;
};

// 18 (360p with sound), 134 and 135 (360p and 480p H.264), 244 (480p VP9),
// 140 (AAC) and 251 (Opus): picture and sound apart except for 18.
inline const std::map<std::string, ShapedFormat>& YouTubeFormats()
{
    static const std::map<std::string, ShapedFormat> formats = {
        {"18", {"18", "mp4", 360, "avc1.42001E", "mp4a.40.2", 500}},
        {"134", {"134", "mp4", 360, "avc1.4d401e", "none", 300}},
        {"135", {"135", "mp4", 480, "avc1.4d401f", "none", 600}},
        {"244", {"244", "webm", 480, "vp9", "none", 550}},
        {"140", {"140", "m4a", 0, "none", "mp4a.40.2", 129}},
        {"251", {"251", "webm", 0, "none", "opus", 130}},
    };
    return formats;
}

// What a format of the answer carries besides its shape.
struct ShapedSource {
    std::string url;
    qint64 filesize = 0;     // 0: not given
    qint64 chunkSize = 0;    // downloader_options.http_chunk_size; 0: none
};

// A `yt-dlp -J`-shaped answer for one video holding the formats named in
// sources (ids of YouTubeFormats), each at its address.
inline QByteArray YouTubeAnswer(const std::map<std::string, ShapedSource>& sources)
{
    QJsonArray formats;
    for (const auto& [id, source] : sources) {
        const ShapedFormat& shape = YouTubeFormats().at(id);
        QJsonObject format{{"format_id", shape.id},
                           {"ext", shape.ext},
                           {"url", QString::fromStdString(source.url)},
                           {"protocol", QString::fromStdString(source.url.substr(0, source.url.find(':')))},
                           {"vcodec", shape.vcodec},
                           {"acodec", shape.acodec},
                           {"tbr", shape.tbr},
                           {"http_headers", QJsonObject{{"User-Agent", "Mozilla/5.0 (shaped)"}}}};
        if (shape.height > 0) {
            format.insert("height", shape.height);
            format.insert("width", shape.height * 16 / 9);
        }
        if (source.filesize > 0)
            format.insert("filesize", source.filesize);
        if (source.chunkSize > 0)
            format.insert("downloader_options", QJsonObject{{"http_chunk_size", source.chunkSize}});
        formats.append(format);
    }
    const QJsonObject answer{{"id", "abcdefghijk"},
                             {"title", "Shaped"},
                             {"extractor", "youtube"},
                             {"extractor_key", "Youtube"},
                             {"webpage_url", "https://www.youtube.com/watch?v=abcdefghijk"},
                             {"formats", formats}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// A stand-in for yt-dlp at path that answers with Debian's yt-dlp's own
// format selection on the answer at answerPath (--load-info-json): every
// argument before "--" goes to it, the page's address after it does not.
// extra runs first (to log the arguments, say). Returns path.
//
// With several answers, its Nth run answers from the Nth, the last from
// then on, as a site whose addresses change between readings; StandInRuns
// tells how many runs there were (--version aside).
inline QString WriteSelectingStandIn(const QString& path, const QStringList& answerPaths,
                                     const QByteArray& extra = {})
{
    QByteArray pick = "case $runs in\n";
    for (qsizetype n = 0; n < answerPaths.size(); ++n) {
        pick += (n + 1 == answerPaths.size() ? QByteArray("*") : QByteArray::number(n + 1)) + ") answer='" +
                QFile::encodeName(answerPaths[n]) + "' ;;\n";
    }
    pick += "esac\n";
    const QByteArray runs = "'" + QFile::encodeName(path) + ".runs'";
    WriteFixture(path, "#!/bin/sh\n" + extra +
                           "if [ \"$1\" = --version ]; then exec /usr/bin/yt-dlp --version; fi\n"
                           "runs=$(( $(cat " + runs + " 2>/dev/null || echo 0) + 1 ))\n"
                           "echo $runs > " + runs + "\n" + pick +
                           // Moves the arguments before "--" behind the rest, then drops the address.
                           "for a do shift; [ \"$a\" = -- ] && break; set -- \"$@\" \"$a\"; done\n"
                           "shift\n"
                           "exec /usr/bin/yt-dlp --load-info-json \"$answer\" \"$@\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

inline QString WriteSelectingStandIn(const QString& path, const QString& answerPath, const QByteArray& extra = {})
{
    return WriteSelectingStandIn(path, QStringList{answerPath}, extra);
}

// How many times the stand-in at path answered.
inline int StandInRuns(const QString& path)
{
    QFile runs(path + QStringLiteral(".runs"));
    return runs.open(QIODevice::ReadOnly) ? runs.readAll().trimmed().toInt() : 0;
}
