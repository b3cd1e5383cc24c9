#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>

// The transfer rate over the last two seconds of readings.
class RateMeter {
public:
    // A reading of the bytes received so far, at a time in milliseconds
    // (increasing).
    void Add(qint64 milliseconds, quint64 bytes);
    // 0 until two readings lie apart.
    quint64 BytesPerSecond() const;

    static constexpr qint64 kWindowMilliseconds = 2000;

private:
    struct Reading {
        qint64 milliseconds;
        quint64 bytes;
    };
    std::deque<Reading> m_readings;
};

// A rate in tenths of the program's M (1,024,000 bytes) a second: "1.4M/s".
QString RateFigure(quint64 bytesPerSecond);
