#pragma once

#include <QString>
#include <QStringList>

// The page extractor (yt-dlp) a job may run, as the settings name it.
struct ExtractorProgram {
    enum class State {
        // Found: path is the program to run.
        Ready,
        // The setting is "off": never run one.
        Off,
        // Not on PATH, or the named path is no executable file.
        NotInstalled,
    };
    State state = State::NotInstalled;
    // Absolute path of the program when Ready, else empty.
    QString path;
    // Given before every run's own arguments: the JavaScript runtime a
    // current yt-dlp needs for some sites.
    QStringList arguments;
};

// What a setting's value names: empty means "yt-dlp" from PATH; "off" (any
// case) none; a value with a "/" that file (no PATH search); any other name
// is looked up on PATH.
ExtractorProgram FindExtractorProgram(const QString& setting);

// yt-dlp's arguments for the cookies the user chose: "--cookies-from-browser
// BROWSER[:PROFILE]" and "--cookies PATH" for the values that are not empty
// (trimmed). The values name where cookies are, never cookies themselves.
QStringList CookieArguments(const QString& fromBrowser, const QString& file);
