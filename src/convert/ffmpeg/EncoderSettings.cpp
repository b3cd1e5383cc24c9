#include "convert/ffmpeg/EncoderSettings.h"

#include "convert/ffmpeg/PlayerLimits.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

namespace convert {

namespace {

// How far the rate control lets a film's average run from the asked rate:
// the rate divided by this. FFmpeg's default (4 Mbit/s whatever the rate)
// lets a small or busy picture spend half again its rate; half the rate
// holds it within a few percent, while a tenth starves the pictures that
// need more (1 dB of SSIM lost on a pan).
constexpr int kToleranceDivisor = 2;
// What the stream may spend over the asked rate once held: the header's
// level is chosen for this.
constexpr double kRateSlack = 1.1;

void SetRate(AVCodecContext* encoder, const ConvertOptions& options)
{
    encoder->bit_rate = std::int64_t{encoder->width} * encoder->height * 3;
    if (options.profile == ConvertProfile::Player) {
        encoder->bit_rate = std::min(encoder->bit_rate, player::kMaxAverageBitRate);
        encoder->rc_max_rate = player::kPeakBitRate;
        encoder->rc_buffer_size = player::kVbvBufferBits;
    }
    encoder->bit_rate_tolerance = static_cast<int>(encoder->bit_rate / kToleranceDivisor);
}

void SetKeyFrames(AVCodecContext* encoder)
{
    // At most 10 s apart, and at scene changes (the encoder's own
    // detection, on by default).
    const double tenSeconds = 10 * av_q2d(encoder->framerate);
    encoder->gop_size = std::max(
        1, std::min(player::kMaxKeyFrameDistance, static_cast<int>(std::floor(tenSeconds))));
}

Status SetDecisions(AVCodecContext* encoder, const ConvertOptions& options)
{
    // Measured on 10 s pans and zooms at 640x360: trellis quantisation,
    // four motion vectors and AC prediction add 0.1-0.2 dB of SSIM to what
    // key frames far apart and B-frames give. Rate-distortion macroblock
    // decisions gain as much as trellis alone and, with it, double the
    // encoder's time again; SATD motion comparisons cost a third more for
    // nothing. Both are left out: the whole job stays within twice its old
    // time.
    encoder->flags |= AV_CODEC_FLAG_4MV | AV_CODEC_FLAG_AC_PRED;
    encoder->trellis = 1;
    // The sites' streams are played by decoders that take no B-frames.
    const bool bFrames = options.origin != InputOrigin::SiteStream;
    encoder->max_b_frames = bFrames ? 1 : 0;
    if (!bFrames)
        return std::nullopt;
    // A B-frame only where the encoder finds it cheaper than a P-frame:
    // always one costs grain its detail.
    const int result = av_opt_set_int(encoder->priv_data, "b_strategy", 1, 0);
    if (result < 0)
        return AvFailure(QStringLiteral("open video encoder"), result);
    return std::nullopt;
}

} // namespace

Status SetEncoderSettings(AVCodecContext* encoder, const ConvertOptions& options)
{
    SetRate(encoder, options);
    SetKeyFrames(encoder);
    if (auto failure = SetDecisions(encoder, options))
        return failure;
    // Slices on both cores: the stream stays one plain MPEG-4 Part 2 stream.
    encoder->thread_type = FF_THREAD_SLICE;
    encoder->thread_count = 2;
    // The header names the level the stream needs, for the rate it holds
    // (the encoder would say level 1 whatever the size).
    const ProfileLevel level =
        LevelFor(encoder->width, encoder->height, encoder->framerate,
                 static_cast<std::int64_t>(encoder->bit_rate * kRateSlack),
                 encoder->max_b_frames > 0);
    encoder->profile = level.profile;
    encoder->level = level.level;
    return std::nullopt;
}

} // namespace convert
