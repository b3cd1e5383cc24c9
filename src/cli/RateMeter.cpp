/*
 * Keeps timed byte counts over a sliding window and derives the rate from the oldest and newest
 * readings.
 */
#include "cli/RateMeter.h"

#include "download/StatusText.h"

void RateMeter::Add(qint64 milliseconds, quint64 bytes)
{
    m_readings.push_back({milliseconds, bytes});
    // Keep one reading at or beyond the window's start, so the window is full.
    while (m_readings.size() > 2 &&
           milliseconds - m_readings[1].milliseconds >= kWindowMilliseconds)
        m_readings.pop_front();
}

quint64 RateMeter::BytesPerSecond() const
{
    if (m_readings.size() < 2)
        return 0;
    const Reading& first = m_readings.front();
    const Reading& last = m_readings.back();
    const qint64 span = last.milliseconds - first.milliseconds;
    if (span <= 0 || last.bytes < first.bytes)
        return 0;
    // For example, 2,000,000 bytes over 2000 ms gives 1,000,000 bytes a second.
    return (last.bytes - first.bytes) * 1000 / static_cast<quint64>(span);
}

QString RateFigure(quint64 bytesPerSecond)
{
    return DownloadFigure(bytesPerSecond) + QStringLiteral("/s");
}
