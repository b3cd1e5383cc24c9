#pragma once

#include <QString>

#include <atomic>
#include <optional>

// Reads a release's _update_spec lock lines as yt-dlp's own updater does:
// when lockV2 lines are present only those for the repository count, else
// the "lock TAG PATTERN" lines; the first line whose pattern matches the
// start of identifier decides. A version tag caps the update at that tag
// (latest when it is newer); any other tag blocks the update when it is the
// latest. Returns the tag the update may go to, or nothing when it is
// blocked.
std::optional<QString> AllowedTag(const QString& spec, const QString& repository, const QString& identifier,
                                  const QString& latest);

// What yt-dlp's updater matches the lock lines against for a zipapp run by
// python: "zip Python 3.11.2 (CPython x86_64 64bit) - Linux-... (OpenSSL
// ..., glibc 2.36)". Empty when python cannot be run.
QString ZipappIdentifier(const QString& python, const std::atomic<bool>& abort);
