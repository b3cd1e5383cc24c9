#pragma once

#include <QDateTime>

// How long anything is kept for a later run.
inline constexpr int kKeptDays = 30;

inline bool Expired(const QDateTime& written, const QDateTime& now)
{
    return written.addDays(kKeptDays) < now;
}
