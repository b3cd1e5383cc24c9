/*
 * Merges a picture file and a sound file into one packet sequence. Fill keeps at most one packet
 * waiting per side, and Read hands out the earlier of the two waiting packets, so each call
 * refills only the side it drained.
 */
#include "convert/ffmpeg/InterleavedInputs.h"

namespace convert {

InterleavedInputs::InterleavedInputs(InputFile& picture, InputFile& sound)
{
    m_picture.file = &picture;
    m_picture.stream = picture.VideoIndex();
    m_sound.file = &sound;
    m_sound.stream = sound.AudioIndex();
}

Status InterleavedInputs::Fill(Side& side)
{
    if (side.held || side.ended)
        return std::nullopt;
    if (!side.next) {
        side.next.reset(av_packet_alloc());
        if (!side.next)
            return AvFailure(QStringLiteral("read input"), AVERROR(ENOMEM));
    }
    AVPacket* packet = side.next.get();
    // Packets of the file's other streams are unreferenced and skipped until one of the picked
    // stream arrives or the file ends.
    for (;;) {
        if (auto failure = side.file->Read(packet, side.ended))
            return failure;
        if (side.ended)
            return std::nullopt;
        if (packet->stream_index == side.stream)
            break;
        av_packet_unref(packet);
    }
    // Decoding time comes first, else presentation time; with neither, time keeps the earlier
    // packet's value.
    const std::int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (stamp != AV_NOPTS_VALUE) {
        const AVStream* stream = side.file->Context()->streams[side.stream];
        side.time = av_rescale_q(stamp, stream->time_base, AV_TIME_BASE_Q);
    }
    side.held = true;
    return std::nullopt;
}

Status InterleavedInputs::Read(AVPacket* packet, bool& fromSound, bool& end)
{
    end = false;
    if (auto failure = Fill(m_picture))
        return failure;
    if (auto failure = Fill(m_sound))
        return failure;
    if (!m_picture.held && !m_sound.held) {
        end = true;
        return std::nullopt;
    }
    // Ties go to the picture: sound at 400000 and picture at 400000 gives the picture first. Once
    // one side has ended, the other side is drained alone.
    fromSound = !m_picture.held || (m_sound.held && m_sound.time < m_picture.time);
    Side& side = fromSound ? m_sound : m_picture;
    // The move empties next, so the packet can be reused, and clearing held makes the next Fill
    // read again.
    av_packet_move_ref(packet, side.next.get());
    side.held = false;
    return std::nullopt;
}

} // namespace convert
