/*
 * Drives one conversion in a fixed order: Run opens the input and, when the options name a
 * separate sound file, that file too, creates the output, prepares a picture pipe and, where there
 * is sound, a sound pipe, opens their codecs and the output, then reads packets until the end and
 * drains. Each step returns a Status, and the first failure ends Run with it. Picture packets are
 * converted on the calling thread, while sound packets are pushed to m_audioThread, which runs the
 * sound pipe against the same output. Progress is stored as permille of the main input's byte
 * position, and the abort flag is checked before each packet is read.
 */
#include "convert/ffmpeg/Converter.h"

#include "convert/ffmpeg/Interrupt.h"
#include "convert/ffmpeg/Progress.h"

#include <cstddef>
#include <utility>

namespace convert {

namespace {

// Packets of sound waiting for their thread: enough to keep it busy
// between pictures.
constexpr std::size_t kQueuedSoundPackets = 64;

} // namespace

Converter::Converter(QByteArray inputPath, QByteArray outputPath, std::atomic<int>* progress,
                     const std::atomic<bool>* abort)
    : m_inputPath(std::move(inputPath)),
      m_outputPath(std::move(outputPath)),
      m_progress(progress),
      m_abort(abort)
{
}

// The abort check comes before anything is opened, so an aborted job touches no file.
Status Converter::Run()
{
    if (auto failure = CheckAbort())
        return failure;
    if (auto failure = OpenInput())
        return failure;
    if (auto failure = OpenSoundInput())
        return failure;
    if (auto failure = m_output.Create(m_outputPath, m_abort))
        return failure;
    if (auto failure = AddStreams())
        return failure;
    if (auto failure = OpenCodecs())
        return failure;
    if (auto failure = m_output.Open())
        return failure;
    // The sound thread starts only after the output is open, since its pipe writes there. It calls
    // the pipe's Convert for each packet and its Flush at the end, with a queue of
    // kQueuedSoundPackets.
    if (m_audio)
        m_audioThread.emplace(
            [this](const AVPacket* packet) { return m_audio->Convert(packet, m_output); },
            [this] { return m_audio->Flush(m_output); }, kQueuedSoundPackets,
            QStringLiteral("read input"));
    if (auto failure = ConvertPackets())
        return failure;
    return Finish();
}

// A growing download and a separate sound file exclude each other, and this is checked before
// anything opens.
Status Converter::OpenInput()
{
    // The sound's file is read in step with the pictures, which a file
    // still downloading cannot promise.
    if (SoundApart() && m_options.growing)
        return Failure{QStringLiteral("open sound input"),
                       QStringLiteral("a file still downloading cannot take its sound from "
                                      "another file")};
    m_input.SetOrigin(m_options.origin);
    if (SoundApart())
        m_input.SetUse(InputUse::Picture);
    // The source is chosen in order: bytes given to SetInputBytes, then a growing file, else the
    // path.
    if (!m_inputBytes.isNull())
        return m_input.OpenBytes(m_inputBytes, m_abort);
    if (m_options.growing)
        return m_input.OpenGrowing(m_inputPath, *m_options.growing, m_abort);
    return m_input.Open(m_inputPath, m_abort);
}

Status Converter::OpenSoundInput()
{
    // Nothing to open when no sound path is set.
    if (!SoundApart())
        return std::nullopt;
    m_soundInput.SetOrigin(m_options.origin);
    m_soundInput.SetUse(InputUse::Sound);
    Status status = m_soundInput.Open(m_options.audioPath, m_abort);
    if (status) {
        // Whatever the sound's file is, the input itself may still be a film.
        status->step = QStringLiteral("open sound input");
        status->notMedia = false;
        return status;
    }
    // The two inputs are paired only once both are open, and Read then draws packets from the
    // pair.
    m_inputs.emplace(m_input, m_soundInput);
    return std::nullopt;
}

Status Converter::AddStreams()
{
    // The converted streams keep their input order. Streams of other types,
    // and all but the picked stream of a type, are left out; packets find
    // their pipe by input index, so leaving streams out cannot mix them up.
    AVFormatContext* input = m_input.Context();
    const AVOutputFormat* muxer = m_output.Context()->oformat;
    for (int i = 0; i < static_cast<int>(input->nb_streams); ++i) {
        // Only the chosen picture and sound streams get an output stream, so a file with three
        // sound streams still yields at most one sound stream from it.
        if (i != m_input.VideoIndex() && i != m_input.AudioIndex())
            continue;
        AVStream* stream = m_output.AddStream();
        if (!stream)
            return AvFailure(QStringLiteral("add output stream"), AVERROR(ENOMEM));
        if (i == m_input.VideoIndex()) {
            m_video.emplace();
            if (auto failure = m_video->Prepare(input->streams[i], stream, muxer, m_options))
                return failure;
        } else if (auto failure = AddAudio(input->streams[i], stream, muxer)) {
            return failure;
        }
    }
    if (!SoundApart())
        return std::nullopt;
    // The sound's file after the pictures, placed by both files' clocks.
    AVStream* stream = m_output.AddStream();
    if (!stream)
        return AvFailure(QStringLiteral("add output stream"), AVERROR(ENOMEM));
    // The sound file's chosen stream becomes the sound pipe, through the same AddAudio.
    if (auto failure = AddAudio(m_soundInput.Context()->streams[m_soundInput.AudioIndex()], stream,
                                muxer))
        return failure;
    const AVStream* picture = input->streams[m_input.VideoIndex()];
    // StartAt gets the picture stream's start time in AV_TIME_BASE units, or 0 when it has none.
    // For example, start_time 90000 in a 1/90000 time base gives 1000000.
    m_audio->StartAt(picture->start_time == AV_NOPTS_VALUE
                         ? 0
                         : av_rescale_q(picture->start_time, picture->time_base, AV_TIME_BASE_Q));
    return std::nullopt;
}

Status Converter::AddAudio(const AVStream* input, AVStream* output, const AVOutputFormat* muxer)
{
    // Each call emplaces a fresh pipe, replacing any earlier one, and prepares it with the input's
    // origin.
    m_audio.emplace();
    return m_audio->Prepare(input, output, muxer, m_options.origin);
}

Status Converter::OpenCodecs()
{
    if (auto failure = m_video->Open())
        return failure;
    // The sound codec is opened only when there is a sound pipe, and always after the picture
    // codec.
    if (m_audio) {
        if (auto failure = m_audio->Open())
            return failure;
    }
    return std::nullopt;
}

Status Converter::ConvertPackets()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AvFailure(QStringLiteral("read input"), AVERROR(ENOMEM));
    // The loop reads until the input ends, a failure or an abort occurs, or m_packetLimit packets
    // are read when the limit is not negative. For example, a limit of 100 returns success after
    // the hundredth packet, and Run then drains as after a real end.
    for (long read = 0; m_packetLimit < 0 || read < m_packetLimit; ++read) {
        if (auto failure = CheckAbort())
            return failure;
        bool end = false;
        bool fromSound = false;
        if (auto failure = Read(packet.get(), fromSound, end))
            return failure;
        if (end)
            return std::nullopt;
        Status status;
        // Packets from the sound file skip the progress report, which follows the main input
        // alone.
        if (fromSound) {
            status = m_audioThread->Push(packet.get());
            av_packet_unref(packet.get());
            if (status)
                return status;
            continue;
        }
        Report(ProgressPermille(packet->pos, m_input.Size()));
        // Packets of streams left out of the output match neither index, so they are dropped with
        // an empty status.
        if (packet->stream_index == m_input.VideoIndex())
            status = m_video->Convert(packet.get(), m_output);
        else if (packet->stream_index == m_input.AudioIndex())
            status = m_audioThread->Push(packet.get());
        // The one packet is reused for every read, so it is unreferenced before the next read
        // refills it.
        av_packet_unref(packet.get());
        if (status)
            return status;
    }
    return std::nullopt;
}

Status Converter::Read(AVPacket* packet, bool& fromSound, bool& end)
{
    if (m_inputs)
        return m_inputs->Read(packet, fromSound, end);
    // Without a paired sound file, every packet comes from the main input.
    fromSound = false;
    return m_input.Read(packet, end);
}

QString Converter::EndedEarly() const
{
    if (!m_input.EndedEarly().isEmpty())
        return m_input.EndedEarly();
    // The sound file's reason is shown only when the main input was read whole, with a prefix to
    // tell the files apart.
    if (!m_soundInput.EndedEarly().isEmpty())
        return QStringLiteral("the sound's file: ") + m_soundInput.EndedEarly();
    return {};
}

Status Converter::Finish()
{
    // Both pipes are drained before the abort check and before the output is finished, so the
    // output is finished only after everything pending has been written.
    if (auto failure = m_video->Flush(m_output))
        return failure;
    if (m_audioThread) {
        if (auto failure = m_audioThread->Finish())
            return failure;
    }
    // An abort during the drain still fails instead of finishing the file.
    if (auto failure = CheckAbort())
        return failure;
    // A cut stream keeps what came before the cut, if that is anything.
    if (m_video->Pictures() == 0 && !m_input.EndedEarly().isEmpty())
        return Failure{QStringLiteral("read input"),
                       QStringLiteral("the stream ends before its first frame (") +
                           m_input.EndedEarly() + QLatin1Char(')')};
    // Pictures the container describes but no decoder can read.
    if (m_video->Pictures() == 0)
        return Failure{QStringLiteral("decode video"),
                       QStringLiteral("no picture in the stream can be decoded (%1 video)")
                           .arg(m_video->CodecName())};
    if (auto failure = m_output.Finish())
        return failure;
    // Progress reaches 1000 only after the output has been finished.
    Report(1000);
    return std::nullopt;
}

Status Converter::CheckAbort() const
{
    if (Aborted(m_abort))
        return Failure{QStringLiteral("convert"), QStringLiteral("aborted")};
    return std::nullopt;
}

void Converter::Report(int permille) const
{
    // A null progress pointer means nobody watches. The store is relaxed because only the number
    // itself is shared.
    if (m_progress)
        m_progress->store(permille, std::memory_order_relaxed);
}

} // namespace convert
