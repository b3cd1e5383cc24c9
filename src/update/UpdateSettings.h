#pragma once

#include <QString>

// Whether the program keeps its own yt-dlp and deno current.
enum class KeepCurrent {
    // The window asks once; tamble-get does not update on its own.
    Ask,
    Yes,
    No,
};

// What the updater works with, read from the settings by the front ends:
// the core never opens the settings file.
struct UpdateSettings {
    // The release API's base address, without a trailing "/": https, or
    // http to a loopback address.
    QString releases = QStringLiteral("https://api.github.com");
    // The OpenPGP public key (armored or binary) that must have signed
    // yt-dlp's SHA2-256SUMS.
    QString releaseKey;
    KeepCurrent keepCurrent = KeepCurrent::Ask;
    // Where the kept yt-dlp and deno live, and where the time of the last
    // check is kept.
    QString keptFolder;
    QString stateFolder;
};

// "ask", "yes" or "no" as stored (any case); Ask for anything else.
KeepCurrent KeepCurrentFromText(const QString& text);
QString KeepCurrentText(KeepCurrent value);

// $XDG_DATA_HOME/tamble/extractor (~/.local/share/tamble/extractor).
QString DefaultKeptFolder();
// $XDG_STATE_HOME/tamble (~/.local/state/tamble).
QString DefaultStateFolder();
// yt-dlp's release key as installed with the program, else the copy in the
// source tree (a build that was not installed).
QString ShippedReleaseKey();

// The settings with the defaults filled in where a value is empty.
UpdateSettings WithDefaults(UpdateSettings settings);
