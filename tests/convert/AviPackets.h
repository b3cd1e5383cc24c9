#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The packets of a media file in file order, as FFmpeg's demuxer hands them
// out (empty AVI chunks included), with what the MPEG-4 video header says.
struct FilePacket {
    bool video = false;
    bool key = false;
    int size = 0;
    double seconds = 0;  // presentation time
    // The MPEG-4 picture's coding type from its VOP header: 'I', 'P', 'B',
    // 'S'; 0 for a chunk without one (sound, an empty repeat).
    char type = 0;
};

struct FilePackets {
    QString error;  // empty when the file opened
    std::vector<FilePacket> packets;
    double videoRate = 0;  // frames per second the video stream declares
    // The video stream's length in frames as its header says (AVI: empty
    // chunks that repeat a picture included).
    long videoFrames = 0;
    // Pictures the decoder holds back for reordering (B-frames).
    int videoDelay = -1;
    // profile_and_level_indication of the first MPEG-4 visual object
    // sequence header; -1 when there is none.
    int profileLevel = -1;
};

FilePackets ReadPackets(const QString& path);
