/*
 * Turns one text subtitle stream of an input into a SubRip file for the AVI. SubtitleWriter runs
 * its steps in a fixed order: it opens the input, picks a stream by the asked languages, decodes
 * each packet and re-encodes it to SubRip text, then sorts the cues and moves them onto the AVI's
 * clock. It then muxes them into memory, switches line ends to CR LF, converts the character set
 * and writes through a hidden temporary file that is renamed at the end. Any failure, abort
 * included, ends up in the SubtitleOutcome fields and notes rather than in a return code.
 */
#include "convert/WriteSubtitles.h"

#include "convert/LanguageCode.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/HiddenTempFile.h"
#include "convert/ffmpeg/InputFile.h"
#include "convert/ffmpeg/Interrupt.h"
#include "convert/ffmpeg/Status.h"
#include "convert/ffmpeg/SubtitleText.h"
#include "convert/ffmpeg/TimestampMap.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace convert {

namespace {

// A cue whose input gives no end shows this long, or until the next one.
constexpr std::int64_t kUnknownDuration = 5'000'000;
// Room for one cue's SubRip text.
constexpr int kCueBufferSize = 256 * 1024;
// Enough of a WebVTT file to hold its header.
constexpr qint64 kHeaderSize = 4096;

// One subtitle cue, collected by Decode and later sorted, shifted and clipped by Retime.
struct Cue {
    // Microseconds, on the input's clock until re-timed.
    std::int64_t start = 0;
    // -1 means the input gave no usable end; Retime then supplies one.
    std::int64_t end = -1;
    // SubRip body after ReduceStyling and JoinToTwoLines; a cue whose text ends up empty is never
    // stored.
    QString text;
};

// The stream's "language" metadata value, or an empty string when the tag is absent.
QString TagOf(const AVStream* stream)
{
    const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "language", nullptr, 0);
    return tag ? QString::fromUtf8(tag->value) : QString();
}

// True only for text subtitles that this build can also decode, so OpenDecoder finds a decoder for
// whatever stream PickStream returns.
bool IsText(const AVStream* stream)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
    return descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB) &&
           avcodec_find_decoder(stream->codecpar->codec_id);
}

// Bitmap subtitles are never converted; PickStream only lists them in a note.
bool IsPicture(const AVStream* stream)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
    return descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
}

// Keeps references to the caller's paths and options, so it must not outlive the call;
// WriteSubtitles builds it as a temporary and runs it once.
class SubtitleWriter {
public:
    SubtitleWriter(const QByteArray& inputPath, const QByteArray& outputPath,
                   const SubtitleOptions& options, const std::atomic<bool>* abort)
        : m_inputPath(inputPath), m_outputPath(outputPath), m_options(options), m_abort(abort)
    {
        m_outcome.path = outputPath;
    }

    // The first failing step is recorded by Fail; when nothing fails, the outcome carries only
    // notes and the counts.
    SubtitleOutcome Run()
    {
        if (const Status failure = Steps())
            Fail(*failure);
        return m_outcome;
    }

private:
    // The encoding is opened first, so an unusable character set fails before any input is read.
    // The decoder must be open before the encoder, because the encoder copies the decoder's
    // header. No matching stream is not a failure; PickStream has already left a note.
    Status Steps()
    {
        if (m_options.languages.isEmpty())
            return Failure{QStringLiteral("choose subtitles"), QStringLiteral("no language asked for")};
        if (auto failure = m_encoding.Open(m_options.encoding))
            return failure;
        if (auto failure = OpenInput())
            return failure;
        if (!PickStream())
            return std::nullopt;
        if (auto failure = OpenDecoder())
            return failure;
        if (auto failure = OpenEncoder())
            return failure;
        if (auto failure = ReadCues())
            return failure;
        if (auto failure = FindStart())
            return failure;
        Retime();
        // Nothing left after Retime is not a failure either: a note is added and no file is
        // written.
        if (m_cues.empty()) {
            m_outcome.notes.append(QStringLiteral("the %1 subtitles hold no text within the video")
                                       .arg(m_outcome.language));
            return std::nullopt;
        }
        QByteArray srt;
        if (auto failure = Mux(srt))
            return failure;
        return WriteFile(srt);
    }

    Status OpenInput()
    {
        if (auto failure = CheckAbort())
            return failure;
        // The interrupt callback goes in before the open, so a blocked open or probe can end when
        // m_abort is set.
        AVFormatContext* raw = avformat_alloc_context();
        if (!raw)
            return AvFailure(QStringLiteral("open input"), AVERROR(ENOMEM));
        raw->interrupt_callback = InterruptFor(m_abort);
        // Frees raw itself when it fails.
        int result = avformat_open_input(&raw, FileUrl(m_inputPath).constData(), nullptr, nullptr);
        // avformat_open_input has already freed raw here, which is why m_input only adopts it
        // after success.
        if (result < 0)
            return AvFailure(QStringLiteral("open input"), result);
        m_input.reset(raw);
        // Fills in the codec parameters and start times that IsText, IsPicture and VideoStart
        // read.
        result = avformat_find_stream_info(m_input.get(), nullptr);
        if (result < 0)
            return AvFailure(QStringLiteral("read input"), result);
        return std::nullopt;
    }

    // A tag that language_code::Untagged rejects is replaced by the user's untaggedLanguage, so
    // untagged streams can still match a wanted language.
    QString LanguageOf(const AVStream* stream) const
    {
        const QString tag = TagOf(stream);
        return language_code::Untagged(tag) ? m_options.untaggedLanguage : tag;
    }

    // The text stream in the first language of the list that has one, a
    // forced one (only the foreign parts) last. Notes picture subtitles and
    // an input without a match.
    bool PickStream()
    {
        // Picture streams are listed before any matching is done, so their note appears even when
        // a text stream is found.
        QStringList pictures;
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            const AVStream* stream = m_input->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && IsPicture(stream))
                pictures.append(QStringLiteral("%1 %2").arg(
                    QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id)),
                    LanguageOf(stream).isEmpty() ? QStringLiteral("?") : LanguageOf(stream)));
        }
        if (!pictures.isEmpty())
            m_outcome.notes.append(QStringLiteral("picture subtitles left out (%1)")
                                       .arg(pictures.join(QStringLiteral(", "))));

        // The asked languages are tried in list order. With ["de", "en"] and both present, German
        // wins even if the English stream comes first in the file.
        for (const QString& wanted : m_options.languages) {
            int best = -1;
            for (unsigned i = 0; i < m_input->nb_streams; ++i) {
                const AVStream* stream = m_input->streams[i];
                if (stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || !IsText(stream) ||
                    !language_code::SameLanguage(LanguageOf(stream), wanted))
                    continue;
                // The first match stays unless it is forced and this one is not. With streams 2
                // (forced), 3 and 4 all in English, best goes 2 → 3 and stays at 3. A forced
                // stream is kept only when it is the only match.
                if (best < 0 || ((m_input->streams[best]->disposition & AV_DISPOSITION_FORCED) &&
                                 !(stream->disposition & AV_DISPOSITION_FORCED)))
                    best = static_cast<int>(i);
            }
            if (best >= 0) {
                // language is the stream's own tag and matchedLanguage the list entry; they may be
                // spelled differently as long as SameLanguage accepts the pair.
                m_stream = m_input->streams[best];
                m_outcome.language = LanguageOf(m_stream);
                m_outcome.matchedLanguage = wanted;
                return true;
            }
        }
        m_outcome.notes.append(QStringLiteral("no subtitles in the chosen languages (%1)")
                                   .arg(m_options.languages.join(QStringLiteral(", "))));
        return false;
    }

    Status OpenDecoder()
    {
        const AVCodec* codec = avcodec_find_decoder(m_stream->codecpar->codec_id);
        m_decoder.reset(avcodec_alloc_context3(codec));
        if (!m_decoder)
            return AvFailure(QStringLiteral("open subtitle decoder"), AVERROR(ENOMEM));
        int result = avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar);
        if (result < 0)
            return AvFailure(QStringLiteral("open subtitle decoder"), result);
        // The decoder stamps each cue on this clock.
        m_decoder->pkt_timebase = m_stream->time_base;
        result = avcodec_open2(m_decoder.get(), codec, nullptr);
        if (result < 0)
            return AvFailure(QStringLiteral("open subtitle decoder"), result);
        return std::nullopt;
    }

    Status OpenEncoder()
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_SUBRIP);
        if (!codec)
            return Failure{QStringLiteral("open SubRip encoder"),
                           QStringLiteral("no SubRip encoder in this build")};
        m_encoder.reset(avcodec_alloc_context3(codec));
        if (!m_encoder)
            return AvFailure(QStringLiteral("open SubRip encoder"), AVERROR(ENOMEM));
        // The encoder uses milliseconds; the cue times themselves are set later, in Mux.
        m_encoder->time_base = AVRational{1, 1000};
        // The decoder's ASS header names the styles (italic, bold) that the
        // encoder turns into tags.
        if (m_decoder->subtitle_header_size > 0) {
            // One extra zeroed byte keeps the copied header terminated as text.
            const int size = m_decoder->subtitle_header_size;
            m_encoder->subtitle_header = static_cast<std::uint8_t*>(av_mallocz(size + 1));
            if (!m_encoder->subtitle_header)
                return AvFailure(QStringLiteral("open SubRip encoder"), AVERROR(ENOMEM));
            std::memcpy(m_encoder->subtitle_header, m_decoder->subtitle_header, size);
            m_encoder->subtitle_header_size = size;
        }
        const int result = avcodec_open2(m_encoder.get(), codec, nullptr);
        if (result < 0)
            return AvFailure(QStringLiteral("open SubRip encoder"), result);
        return std::nullopt;
    }

    // Reads the whole file but decodes only the chosen stream, checking for abort before each
    // packet. Cues that fail to decode or to encode are counted and reported in a single note;
    // they do not fail the run.
    Status ReadCues()
    {
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            return AvFailure(QStringLiteral("read input"), AVERROR(ENOMEM));
        int unreadable = 0;
        for (;;) {
            if (auto failure = CheckAbort())
                return failure;
            const int result = av_read_frame(m_input.get(), packet.get());
            if (result == AVERROR_EOF)
                break;
            if (result < 0)
                return AvFailure(QStringLiteral("read input"), result);
            if (packet->stream_index == m_stream->index) {
                if (auto failure = Decode(packet.get(), unreadable))
                    return failure;
            }
            // Each packet is released before the next read, whichever stream it belongs to.
            av_packet_unref(packet.get());
        }
        if (unreadable > 0)
            m_outcome.notes.append(QStringLiteral("%1 unreadable subtitle cues left out").arg(unreadable));
        return std::nullopt;
    }

    Status Decode(AVPacket* packet, int& unreadable)
    {
        int got = 0;
        // Cleared first so that no rects from the previous packet remain.
        m_subtitle.Clear();
        if (avcodec_decode_subtitle2(m_decoder.get(), m_subtitle.get(), &got, packet) < 0) {
            ++unreadable;
            return std::nullopt;
        }
        // A packet that yields no subtitle, or one with no rects, adds no cue and does not count
        // as unreadable.
        if (!got || m_subtitle->num_rects == 0)
            return std::nullopt;
        Cue cue;
        // The decoder's pts is in AV_TIME_BASE units. The packet's pts is the fallback, and a cue
        // with neither is dropped.
        std::int64_t pts = m_subtitle->pts;
        if (pts == AV_NOPTS_VALUE)
            pts = av_rescale_q(packet->pts, m_stream->time_base, AV_TIME_BASE_Q);
        if (pts == AV_NOPTS_VALUE)
            return std::nullopt;
        // Display times are milliseconds after pts: pts 10,000,000 µs with start 500 and end 2500
        // gives a cue from 10.5 s to 12.5 s.
        cue.start = pts + std::int64_t{m_subtitle->start_display_time} * 1000;
        const std::uint32_t end = m_subtitle->end_display_time;
        // An end not after the start, or the all-ones value, means no end is known, and cue.end
        // stays -1.
        if (end > m_subtitle->start_display_time && end != std::numeric_limits<std::uint32_t>::max())
            cue.end = pts + std::int64_t{end} * 1000;
        // The encoder takes only cues that start at their own time.
        m_subtitle->end_display_time -= m_subtitle->start_display_time;
        m_subtitle->start_display_time = 0;
        // The encoder may write up to kCueBufferSize bytes; after the first call this resize
        // leaves the buffer alone.
        m_cueBuffer.resize(kCueBufferSize);
        const int size = avcodec_encode_subtitle(m_encoder.get(), m_cueBuffer.data(),
                                                 static_cast<int>(m_cueBuffer.size()), m_subtitle.get());
        if (size < 0) {
            ++unreadable;
            return std::nullopt;
        }
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(m_cueBuffer.data()), size);
        cue.text = JoinToTwoLines(ReduceStyling(text));
        // Empty text is dropped silently and is not counted as unreadable.
        if (!cue.text.isEmpty())
            m_cues.push_back(std::move(cue));
        return std::nullopt;
    }

    // Where the AVI's first picture falls on the cues' clock.
    Status FindStart()
    {
        // Precedence: an explicit start from the options, then the WebVTT map against a separate
        // picture file, then the video start of this same input.
        if (m_options.startMicroseconds) {
            m_start = *m_options.startMicroseconds;
            return std::nullopt;
        }
        if (const std::optional<TimestampMap> map = HlsMap())
            return StartByMap(*map);
        // 0 when the input has no timed video.
        m_start = VideoStart(m_input.get());
        return std::nullopt;
    }

    // The AVI begins with the first picture of the input's video, if any.
    static std::int64_t VideoStart(const AVFormatContext* input)
    {
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* stream = input->streams[i];
            // Attached pictures such as cover art are skipped; their start is not the first
            // picture of the AVI.
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
                stream->start_time != AV_NOPTS_VALUE)
                return av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
        }
        return 0;
    }

    // The map of a WebVTT input whose pictures are in another file.
    std::optional<TimestampMap> HlsMap() const
    {
        // Applies only to a WebVTT input with a separate picture file. If the file cannot be
        // opened or no map is read, FindStart falls back to VideoStart.
        if (m_options.picturePath.isEmpty() || std::strcmp(m_input->iformat->name, "webvtt") != 0)
            return std::nullopt;
        QFile file(QFile::decodeName(m_inputPath));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return ReadTimestampMap(file.read(kHeaderSize));
    }

    // The cue time of the picture file's first picture, when that file is
    // on the MPEG-TS clock the map names; else the cue times are the AVI's.
    Status StartByMap(const TimestampMap& map)
    {
        // Configured as a picture input before Open, since Open uses these settings.
        InputFile picture;
        picture.SetOrigin(InputOrigin::Other);
        picture.SetUse(InputUse::Picture);
        if (auto failure = picture.Open(m_options.picturePath, m_abort))
            return Failure{QStringLiteral("read the video's clock"), failure->reason};
        const AVStream* video = picture.Context()->streams[picture.VideoIndex()];
        // A picture file that is not MPEG-TS, or has no start time, means the cue times are
        // already the AVI's, so the offset is 0.
        if (std::strcmp(picture.Context()->iformat->name, "mpegts") != 0 || video->start_time == AV_NOPTS_VALUE) {
            m_start = 0;
            return std::nullopt;
        }
        // The start is converted to 90 kHz ticks before the map converts it: a start of 10000 in a
        // 1/1000 time base becomes 900000 ticks.
        m_start = CueTimeOf(av_rescale_q(video->start_time, video->time_base, AVRational{1, 90000}), map);
        return std::nullopt;
    }

    // Sorted by start, endless cues given an end, all moved onto the AVI's
    // clock; what ends before the AVI starts is dropped.
    void Retime()
    {
        // A stable sort keeps cues that share a start in file order.
        std::stable_sort(m_cues.begin(), m_cues.end(),
                         [](const Cue& a, const Cue& b) { return a.start < b.start; });
        for (std::size_t i = 0; i < m_cues.size(); ++i) {
            Cue& cue = m_cues[i];
            if (cue.end >= 0)
                continue;
            cue.end = cue.start + kUnknownDuration;
            // An endless cue lasts until the earlier of 5 s later or the next start. Starting at 1
            // s with the next at 3 s it ends at 3 s; with the next at 8 s it ends at 6 s. A next
            // cue at the same start leaves the full 5 s.
            if (i + 1 < m_cues.size() && m_cues[i + 1].start > cue.start)
                cue.end = std::min(cue.end, m_cues[i + 1].start);
        }
        std::vector<Cue> kept;
        for (Cue& cue : m_cues) {
            // With m_start 10 s, a cue from 9 s to 11 s becomes −1 s to 1 s and is clipped to 0–1
            // s; one from 8 s to 10 s ends at 0 and is dropped.
            cue.start -= m_start;
            cue.end -= m_start;
            if (cue.end <= 0)
                continue;
            cue.start = std::max<std::int64_t>(cue.start, 0);
            kept.push_back(std::move(cue));
        }
        m_cues = std::move(kept);
    }

    // The cues through FFmpeg's SubRip muxer into memory, with CR LF line
    // ends as the players of the Windows world expect.
    Status Mux(QByteArray& srt)
    {
        const QString step = QStringLiteral("write subtitles");
        AVFormatContext* raw = nullptr;
        // The SubRip muxer writes into a memory buffer, so nothing touches the disk before
        // WriteFile.
        int result = avformat_alloc_output_context2(&raw, nullptr, "srt", nullptr);
        if (result < 0)
            return AvFailure(step, result);
        const OutputFormatPtr output(raw);
        AVStream* stream = avformat_new_stream(output.get(), nullptr);
        if (!stream)
            return AvFailure(step, AVERROR(ENOMEM));
        stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        stream->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
        stream->time_base = AVRational{1, 1000};

        AVIOContext* io = nullptr;
        result = avio_open_dyn_buf(&io);
        if (result < 0)
            return AvFailure(step, result);
        // Owned here until it is closed, so every early return below releases it.
        DynamicBufferPtr buffer(io);
        output->pb = io;
        result = avformat_write_header(output.get(), nullptr);
        if (result < 0)
            return AvFailure(step, result);
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            return AvFailure(step, AVERROR(ENOMEM));
        for (const Cue& cue : m_cues) {
            const QByteArray text = cue.text.toUtf8();
            result = av_new_packet(packet.get(), static_cast<int>(text.size()));
            if (result < 0)
                return AvFailure(step, result);
            std::memcpy(packet->data, text.constData(), static_cast<std::size_t>(text.size()));
            const AVRational ms{1, 1000};
            // Microseconds become milliseconds. A cue from 1,000,100 µs to 1,000,400 µs rounds to
            // 1000 ms at both ends; the max then gives it a duration of 1.
            packet->pts = packet->dts = av_rescale_q(cue.start, AV_TIME_BASE_Q, ms);
            packet->duration = std::max<std::int64_t>(
                av_rescale_q(cue.end, AV_TIME_BASE_Q, ms) - packet->pts, 1);
            // Converts to whatever time base the stream holds after avformat_write_header.
            av_packet_rescale_ts(packet.get(), ms, stream->time_base);
            result = av_write_frame(output.get(), packet.get());
            av_packet_unref(packet.get());
            if (result < 0)
                return AvFailure(step, result);
        }
        result = av_write_trailer(output.get());
        if (result < 0)
            return AvFailure(step, result);
        // Detached first so that the format context no longer points at the buffer once it is
        // closed below.
        output->pb = nullptr;
        std::uint8_t* bytes = nullptr;
        const int size = avio_close_dyn_buf(buffer.release(), &bytes);
        srt = QByteArray(reinterpret_cast<const char*>(bytes), size);
        av_free(bytes);
        // CR LF is reduced to LF before every LF is expanded, so existing CR LF pairs do not
        // become CR CR LF.
        srt.replace("\r\n", "\n");
        srt.replace("\n", "\r\n");
        m_outcome.cues = static_cast<int>(m_cues.size());
        return std::nullopt;
    }

    Status WriteFile(const QByteArray& srt)
    {
        // Characters the chosen encoding cannot hold become "?" and are counted by Replaced.
        const QByteArray bytes = m_encoding.Encode(srt);
        if (m_encoding.Replaced() > 0)
            m_outcome.notes.append(
                QStringLiteral("%1 characters that %2 cannot hold written as \"?\"")
                    .arg(m_encoding.Replaced())
                    .arg(QString::fromUtf8(m_options.encoding)));
        // The output path is reached only through Commit, after a complete write, a flush and a
        // final abort check.
        HiddenTempFile temp;
        const QString step = QStringLiteral("write subtitle file");
        if (auto failure = temp.Create(m_outputPath, step))
            return failure;
        QFile file(QFile::decodeName(temp.Path()));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            return Failure{step, file.errorString()};
        file.close();
        if (auto failure = CheckAbort())
            return failure;
        if (auto failure = temp.Commit(QStringLiteral("rename subtitle file")))
            return failure;
        m_outcome.written = true;
        return std::nullopt;
    }

    Status CheckAbort() const
    {
        if (Aborted(m_abort))
            return Failure{QStringLiteral("write subtitles"), QStringLiteral("aborted")};
        return std::nullopt;
    }

    // When the abort flag is set, the reason becomes "aborted" whatever the step, because an
    // interrupted FFmpeg call reports its own error code.
    void Fail(const Failure& failure)
    {
        m_outcome.written = false;
        m_outcome.failedStep = failure.step;
        m_outcome.reason = failure.reason;
        if (Aborted(m_abort)) {
            m_outcome.aborted = true;
            m_outcome.reason = QStringLiteral("aborted");
        }
    }

    // References to the caller's objects; they must stay alive for the whole Run.
    const QByteArray& m_inputPath;
    const QByteArray& m_outputPath;
    const SubtitleOptions& m_options;
    const std::atomic<bool>* m_abort;
    SubtitleOutcome m_outcome;
    InputFormatPtr m_input;
    const AVStream* m_stream = nullptr;
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    DecodedSubtitle m_subtitle;
    TextEncoding m_encoding;
    std::vector<Cue> m_cues;
    // The cues' time of the AVI's first picture, in microseconds.
    std::int64_t m_start = 0;
    // Scratch space for the encoder's output, reused for every cue.
    std::vector<std::uint8_t> m_cueBuffer;
};

} // namespace

} // namespace convert

// Builds a fresh writer for each call and returns its outcome.
SubtitleOutcome WriteSubtitles(const QByteArray& inputPath, const QByteArray& outputPath,
                               const SubtitleOptions& options, const std::atomic<bool>* abort)
{
    return convert::SubtitleWriter(inputPath, outputPath, options, abort).Run();
}
