#include "convert/ffmpeg/AudioEncoder.h"

#include <cstdlib>

namespace convert {

namespace {

const QString kStep = QStringLiteral("open audio encoder");

// MP3 made from other inputs' sound, at a constant rate.
constexpr std::int64_t kMp3MonoBitRate = 96000;
constexpr std::int64_t kMp3StereoBitRate = 192000;

// The output's block alignment: the input's, except for MP3, which always
// gets 0. Any other value (1 from some muxers, 576 or 1152 from others) makes
// the AVI call the sound constant-rate bytes, and players then stamp the
// variable-size frames wrongly; 0 keeps one MP3 frame per chunk.
int BlockAlign(AVCodecID encoder, int inputBlockAlign)
{
    return encoder == AV_CODEC_ID_MP3 ? 0 : inputBlockAlign;
}

const AVCodec* FindEncoder(AVCodecID id)
{
    if (id == AV_CODEC_ID_MP3) {
        // LAME rather than whichever MP3 encoder registers first.
        if (const AVCodec* lame = avcodec_find_encoder_by_name("libmp3lame"))
            return lame;
    }
    return avcodec_find_encoder(id);
}

bool MuxerCarries(const AVOutputFormat* muxer, AVCodecID id)
{
    // FFmpeg's AVI tag for ADPCM Flash is its own; other players cannot
    // play it, so that sound goes to MP3 like any the AVI cannot carry.
    if (id == AV_CODEC_ID_ADPCM_SWF)
        return false;
    return avformat_query_codec(muxer, id, FF_COMPLIANCE_NORMAL) == 1;
}

bool TakesFormat(const AVCodec* codec, AVSampleFormat format)
{
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

// The decoder's sample format, or its planar/packed twin (no conversion of
// values), or else what the encoder lists first.
AVSampleFormat SampleFormat(const AVCodec* codec, AVSampleFormat wanted)
{
    if (!codec->sample_fmts)
        return wanted;
    for (AVSampleFormat format :
         {wanted, av_get_planar_sample_fmt(wanted), av_get_packed_sample_fmt(wanted)})
        if (format != AV_SAMPLE_FMT_NONE && TakesFormat(codec, format))
            return format;
    return codec->sample_fmts[0];
}

int NearestSampleRate(const AVCodec* codec, int wanted)
{
    if (!codec->supported_samplerates)
        return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* rate = codec->supported_samplerates; *rate; ++rate)
        if (std::abs(*rate - wanted) < std::abs(best - wanted))
            best = *rate;
    return best;
}

// The decoder's layout, or the usual one for the channel count when the
// input only tells the count or the count changes.
Status ChannelLayout(const AVCodecContext* decoder, int channels, AVChannelLayout& layout)
{
    if (decoder->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC &&
        decoder->ch_layout.nb_channels == channels) {
        const int result = av_channel_layout_copy(&layout, &decoder->ch_layout);
        if (result < 0)
            return AvFailure(kStep, result);
        return std::nullopt;
    }
    av_channel_layout_default(&layout, channels);
    return std::nullopt;
}

Status Allocate(const AVCodec* codec, CodecContextPtr& encoder)
{
    encoder.reset(avcodec_alloc_context3(codec));
    if (!encoder)
        return AvFailure(kStep, AVERROR(ENOMEM));
    return std::nullopt;
}

void SetCommon(AVCodecContext* encoder, const AVOutputFormat* muxer)
{
    encoder->time_base = AVRational{1, encoder->sample_rate};
    if (muxer->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// The input's codec with the input decoder's settings, at bitRate.
Status OpenSameCodec(const AVCodec* codec, const AVCodecContext* decoder,
                     const AVOutputFormat* muxer, std::int64_t bitRate, CodecContextPtr& encoder)
{
    if (auto failure = Allocate(codec, encoder))
        return failure;
    AVCodecContext* e = encoder.get();
    e->sample_rate = decoder->sample_rate;
    if (auto failure = ChannelLayout(decoder, decoder->ch_layout.nb_channels, e->ch_layout))
        return failure;
    e->sample_fmt = SampleFormat(codec, decoder->sample_fmt);
    e->bit_rate = bitRate;
    e->frame_size = decoder->frame_size;
    e->block_align = BlockAlign(codec->id, decoder->block_align);
    SetCommon(e, muxer);
    const int result = avcodec_open2(e, codec, nullptr);
    if (result < 0)
        return AvFailure(kStep, result);
    return std::nullopt;
}

Status OpenMp3(const AVCodecContext* decoder, const AVOutputFormat* muxer, std::int64_t bitRate,
               CodecContextPtr& encoder)
{
    const AVCodec* codec = FindEncoder(AV_CODEC_ID_MP3);
    if (!codec)
        return Failure{kStep, QStringLiteral("no MP3 encoder in this build for %1 audio")
                                  .arg(QString::fromUtf8(avcodec_get_name(decoder->codec_id)))};
    if (auto failure = Allocate(codec, encoder))
        return failure;
    AVCodecContext* e = encoder.get();
    e->sample_rate = NearestSampleRate(codec, decoder->sample_rate);
    // MP3 is mono or stereo.
    if (auto failure = ChannelLayout(decoder, decoder->ch_layout.nb_channels >= 2 ? 2 : 1,
                                     e->ch_layout))
        return failure;
    e->sample_fmt = SampleFormat(codec, decoder->sample_fmt);
    e->bit_rate = bitRate;
    e->block_align = BlockAlign(codec->id, 0);
    SetCommon(e, muxer);
    const int result = avcodec_open2(e, codec, nullptr);
    if (result < 0)
        return AvFailure(kStep, result);
    return std::nullopt;
}

} // namespace

Status OpenAudioEncoder(const AVCodecContext* decoder, const AVOutputFormat* muxer,
                        InputOrigin origin, CodecContextPtr& encoder, bool& asMp3)
{
    asMp3 = false;
    if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0)
        return Failure{kStep, QStringLiteral("the sample rate or channel count is unknown")};
    const bool site = origin == InputOrigin::SiteStream;
    // Players read MP3 and AC-3; a site's stream keeps its own codec.
    const bool keep = site || decoder->codec_id == AV_CODEC_ID_MP3 ||
                      decoder->codec_id == AV_CODEC_ID_AC3;
    // A constant rate: LAME would pick a variable one for a rate of 0.
    const std::int64_t mp3Rate =
        decoder->ch_layout.nb_channels >= 2 ? kMp3StereoBitRate : kMp3MonoBitRate;
    const std::int64_t sameRate = site || decoder->bit_rate > 0 ||
                                          decoder->codec_id != AV_CODEC_ID_MP3
                                      ? decoder->bit_rate
                                      : mp3Rate;
    const AVCodec* same = keep ? FindEncoder(decoder->codec_id) : nullptr;
    // Nellymoser and ADPCM Flash have no AVI tag, Speex may have no encoder,
    // and an encoder may refuse the input's rate or layout.
    if (same && MuxerCarries(muxer, decoder->codec_id) &&
        !OpenSameCodec(same, decoder, muxer, sameRate, encoder))
        return std::nullopt;
    if (auto failure = OpenMp3(decoder, muxer, site ? decoder->bit_rate : mp3Rate, encoder))
        return failure;
    asMp3 = decoder->codec_id != AV_CODEC_ID_MP3;
    return std::nullopt;
}

} // namespace convert
