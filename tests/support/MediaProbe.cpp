/*
 * Opens a media file with the FFmpeg libraries, reads the container's stream parameters into one
 * StreamProbe per stream, then decodes every packet to count packets, frames, decoded sound
 * seconds and errors. ProbeFile keeps a decoder list aligned by index with info.streams; Feed
 * sends one packet and Drain collects what the decoder then has ready. FfmpegDecodeErrors runs the
 * ffmpeg command line instead, as a second opinion on the same file.
 */
#include "support/MediaProbe.h"

#include "convert/ffmpeg/FfmpegPtr.h"

#include <QProcess>

namespace {

using convert::CodecContextPtr;
using convert::FramePtr;
using convert::InputFormatPtr;
using convert::PacketPtr;

QString AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Pulls frames until the decoder wants more input (EAGAIN) or is fully flushed (EOF). Each frame
// is unreferenced before the next receive so the one AVFrame can be reused.
void Drain(AVCodecContext* decoder, AVFrame* frame, StreamProbe& probe)
{
    for (;;) {
        const int result = avcodec_receive_frame(decoder, frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0) {
            // What is left comes out with the next packet.
            ++probe.decodeErrors;
            return;
        }
        ++probe.frames;
        if (frame->sample_rate > 0)
            probe.soundSeconds += double(frame->nb_samples) / frame->sample_rate;
        av_frame_unref(frame);
    }
}

void Feed(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame, StreamProbe& probe)
{
    if (!decoder)
        return;
    // A null packet starts the decoder's flush; its failure is not counted as a decode error, only
    // a real packet's is.
    if (avcodec_send_packet(decoder, packet) < 0 && packet)
        ++probe.decodeErrors;
    Drain(decoder, frame, probe);
}

} // namespace

int ProbeInfo::Count(const QString& type) const
{
    int count = 0;
    // The bool adds 1 for each stream whose type matches and 0 otherwise.
    for (const StreamProbe& stream : streams)
        count += stream.type == type;
    return count;
}

const StreamProbe* ProbeInfo::Find(const QString& type) const
{
    for (const StreamProbe& stream : streams)
        if (stream.type == type)
            return &stream;
    return nullptr;
}

ProbeInfo ProbeFile(const QString& path)
{
    ProbeInfo info;
    AVFormatContext* raw = nullptr;
    // The "file:" prefix makes FFmpeg read the path as a local file even when it contains a colon
    // that would otherwise look like a protocol name.
    int result = avformat_open_input(&raw, ("file:" + path.toUtf8()).constData(), nullptr, nullptr);
    if (result < 0) {
        info.error = AvError(result);
        return info;
    }
    // Ownership passes to the smart pointer only after a successful open; on failure
    // avformat_open_input has already freed the context.
    InputFormatPtr input(raw);
    result = avformat_find_stream_info(input.get(), nullptr);
    if (result < 0) {
        info.error = AvError(result);
        return info;
    }
    info.format = QString::fromUtf8(input->iformat->name);

    std::vector<CodecContextPtr> decoders;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        StreamProbe probe;
        const char* type = av_get_media_type_string(par->codec_type);
        probe.type = QString::fromUtf8(type ? type : "unknown");
        probe.codec = QString::fromUtf8(avcodec_get_name(par->codec_id));
        probe.codecTag = par->codec_tag;
        probe.width = par->width;
        probe.height = par->height;
        probe.sampleRate = par->sample_rate;
        probe.channels = par->ch_layout.nb_channels;
        probe.indexEntries = avformat_index_get_entries_count(stream);
        info.streams.push_back(probe);

        // Stays null when no decoder exists or it cannot be opened; Feed then skips the stream,
        // but its packets are still counted.
        CodecContextPtr decoder;
        if (const AVCodec* codec = avcodec_find_decoder(par->codec_id)) {
            decoder.reset(avcodec_alloc_context3(codec));
            if (avcodec_parameters_to_context(decoder.get(), par) < 0 ||
                avcodec_open2(decoder.get(), codec, nullptr) < 0)
                decoder.reset();
        }
        decoders.push_back(std::move(decoder));
    }

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        // Guards against packets from streams that appeared after stream info was read, which have
        // no slot in info.streams or decoders.
        if (index < 0 || index >= static_cast<int>(info.streams.size())) {
            av_packet_unref(packet.get());
            continue;
        }
        StreamProbe& probe = info.streams[index];
        ++probe.packets;
        Feed(decoders[index].get(), packet.get(), frame.get(), probe);
        av_packet_unref(packet.get());
    }
    // One flush per stream after the last packet, so frames still held inside each decoder are
    // counted too.
    for (std::size_t i = 0; i < decoders.size(); ++i)
        Feed(decoders[i].get(), nullptr, frame.get(), info.streams[i]);
    return info;
}

QString FfmpegDecodeErrors(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {"-hide_banner", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    // Waits up to 120000 ms, two minutes, for the whole file to decode.
    if (!process.waitForFinished(120000))
        return QStringLiteral("ffmpeg did not finish");
    QString errors = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        errors += QStringLiteral("\nffmpeg exit code %1").arg(process.exitCode());
    return errors;
}

QString FourCc(std::uint32_t tag)
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        // Takes the low byte first, so 0x44495658 reads 'X','V','I','D' and gives "XVID"; bytes
        // outside printable ASCII 32..126 become '?'.
        const char c = static_cast<char>((tag >> (8 * i)) & 0xff);
        text += (c >= 32 && c < 127) ? QChar(c) : QChar('?');
    }
    return text;
}
