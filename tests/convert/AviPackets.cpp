/*
 * Opens a media file with FFmpeg and records the video stream's declared frame rate, frame count,
 * decoder delay and MPEG-4 profile and level. It then reads every packet in file order into a
 * FilePacket with its stream, key flag, size, time in seconds and VOP coding type. The profile
 * comes from the extradata's visual object sequence header, or else from the first video packet
 * that has one. If the file cannot be opened or analysed, error is set and no packets are read.
 */
#include "AviPackets.h"

#include "convert/ffmpeg/FfmpegPtr.h"

namespace {

// The byte after the first visual object sequence start code (00 00 01 B0).
int ProfileLevel(const std::uint8_t* data, int size)
{
    // i + 4 < size keeps the byte after the start code inside the buffer.
    for (int i = 0; i + 4 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB0)
            return data[i + 4];
    return -1;
}

// vop_coding_type, the two bits after the first VOP start code (00 00 01 B6).
char PictureType(const std::uint8_t* data, int size)
{
    for (int i = 0; i + 4 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6)
            return "IPBS"[data[i + 4] >> 6];
    return 0;
}

} // namespace

FilePackets ReadPackets(const QString& path)
{
    FilePackets result;
    AVFormatContext* raw = nullptr;
    // The "file:" prefix keeps a path containing a colon from being read as another protocol.
    if (avformat_open_input(&raw, ("file:" + path.toUtf8()).constData(), nullptr, nullptr) < 0) {
        result.error = QStringLiteral("cannot open ") + path;
        return result;
    }
    convert::InputFormatPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        result.error = QStringLiteral("cannot analyse ") + path;
        return result;
    }
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream* stream = input->streams[video];
        // A zero numerator means the average rate is unknown, so the stream's base rate is used.
        result.videoRate = av_q2d(stream->avg_frame_rate.num ? stream->avg_frame_rate
                                                             : stream->r_frame_rate);
        const AVCodecParameters* par = stream->codecpar;
        result.videoDelay = par->video_delay;
        result.videoFrames = static_cast<long>(stream->nb_frames);
        if (par->extradata)
            result.profileLevel = ProfileLevel(par->extradata, par->extradata_size);
    }
    convert::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        FilePacket entry;
        // With no video stream, video is negative and matches no packet.
        entry.video = packet->stream_index == video;
        entry.key = packet->flags & AV_PKT_FLAG_KEY;
        entry.size = packet->size;
        const AVRational base = input->streams[packet->stream_index]->time_base;
        const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Falls back to dts, and to 0 when neither stamp is set.
        entry.seconds = pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(base);
        if (entry.video)
            entry.type = PictureType(packet->data, packet->size);
        if (entry.video && result.profileLevel < 0)
            result.profileLevel = ProfileLevel(packet->data, packet->size);
        result.packets.push_back(entry);
        // Releases the packet's data so the next read starts from an empty packet.
        av_packet_unref(packet.get());
    }
    return result;
}
