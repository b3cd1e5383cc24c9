#pragma once

#include "convert/ConvertToAvi.h"
#include "inputs/VideoName.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What to fetch for a typed address: a stream on the web or a file on this
// computer, and the name the AVI gets.
struct FetchTarget {
    // The stream's web address; empty for a file on this computer.
    QString streamUrl;
    // Extra request headers the stream needs, each "Name: value". They may
    // carry cookies: never logged or shown.
    QList<QByteArray> headers;
    // The answer must still prove that it is a video (a web address nothing
    // else explained); otherwise it goes to the search.
    bool mustProve = false;
    // The user's own file: converted where it is, never written, moved or
    // removed. Empty for a stream.
    QString localPath;
    // What the AVI is named after.
    VideoName name;
    // Site streams keep their own sound codec; other inputs get what players read.
    InputOrigin origin = InputOrigin::SiteStream;
};

// What one input recogniser says of a typed address.
struct InputAnswer {
    enum class Kind {
        // Not this input's kind of address: the next one is asked.
        NotMine,
        // This input's address, but its page gives no video: the search
        // follows, after the note.
        NoVideo,
        // Fetch the target.
        Fetch,
    };

    Kind kind = Kind::NotMine;
    // NoVideo: why, for the log before the search ("the server answered ...");
    // often empty.
    QString note;
    FetchTarget target;

    static InputAnswer NotMine() { return {}; }
    static InputAnswer NoVideo(QString note) { return {Kind::NoVideo, std::move(note), {}}; }
    static InputAnswer Fetch(FetchTarget target) { return {Kind::Fetch, {}, std::move(target)}; }
};
