#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The header fields of an AVI file that FFmpeg's demuxer does not report.
struct AviStreamHeader {
    QString type;     // "vids", "auds"
    QString handler;  // fccHandler as its four bytes in file order
    std::uint32_t sampleSize = 0;  // dwSampleSize: 0 = one frame per chunk
};

struct AviHeaders {
    bool valid = false;
    std::uint32_t maxBytesPerSec = 0;  // avih: the streams' bit rates / 8
    std::vector<AviStreamHeader> streams;
};

AviHeaders ReadAviHeaders(const QString& path);
