#include "convert/ffmpeg/EncoderSettings.h"

#include "convert/ffmpeg/PlayerLimits.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// Options by name, as the ffmpeg command line gives them, on the encoder
// or its private context.
struct Option {
    const char* name;
    const char* value;
};

// Measured on 20 s pans over a photograph at 640x360 and 720x404, a
// Mandelbrot zoom and a grainy card, in dB of SSIM at the same size, as
// bench/quality.sh does: rate-distortion macroblock decisions with SATD
// and chroma comparisons, a search from the zero vector and from two
// earlier vectors two steps wide, and each picture's quantiser left
// unblurred, as before. One B-frame always (the encoder's own choice took
// none on grain), quantised 1.5 times its neighbours plus one, libxvid's
// ratio. Each macroblock's quantiser raised where the picture is busy in
// space (masked to the eye, +0.1 on the pans, +0.6 on the zoom) or in time,
// the picture's average kept: +0.15 on the pans for nothing. MPEG
// quantisation with its default matrix, whose coarser high frequencies
// suit the pans (+0.1), and a quantiser chosen by rate-distortion for each
// macroblock (+0.1 on the pans); with both, trellis quantisation lost
// 0.07-0.15 dB and took twice the time on grain, so it is left out, and
// coded blocks are chosen without it. Noise shaping took twice the time for
// less; a search from three earlier vectors, three steps wide, gained 0.01
// dB on grain and the zoom for a quarter more time.
constexpr Option kDecisions[] = {
    {"mbd", "rd"},
    {"cmp", "satd+chroma"},
    {"subcmp", "satd+chroma"},
    {"mpv_flags", "+mv0+naq+qp_rd"},
    {"scplx_mask", "0.3"},
    {"tcplx_mask", "0.1"},
    {"mpeg_quant", "1"},
    {"last_pred", "2"},
    {"dia_size", "2"},
    {"qblur", "0"},
    {"b_strategy", "0"},
    {"b_qfactor", "1.5"},
    {"b_qoffset", "1.0"},
};

// A site's stream is converted as it downloads, so the job ends with its
// last byte only if the encoder keeps up: the decisions above would take
// twice today's time. These cost nothing and save a fifth of the size.
// Simple profile, which the sites' players take, has no MPEG quantisation.
constexpr Option kSiteDecisions[] = {
    {"cmp", "satd"},
    {"subcmp", "satd"},
    {"mpv_flags", "+cbp_rd"},
    {"qblur", "0"},
};

template <std::size_t N>
Status SetOptions(AVCodecContext* encoder, const Option (&options)[N])
{
    for (const Option& option : options) {
        const int result = av_opt_set(encoder, option.name, option.value, AV_OPT_SEARCH_CHILDREN);
        if (result < 0)
            return AvFailure(QStringLiteral("open video encoder"), result);
    }
    return std::nullopt;
}

Status SetDecisions(AVCodecContext* encoder, const ConvertOptions& options)
{
    encoder->flags |= AV_CODEC_FLAG_4MV | AV_CODEC_FLAG_AC_PRED;
    // The sites' streams are played by decoders that take no B-frames.
    if (options.origin == InputOrigin::SiteStream) {
        encoder->max_b_frames = 0;
        encoder->trellis = 1;
        return SetOptions(encoder, kSiteDecisions);
    }
    encoder->max_b_frames = 1;
    return SetOptions(encoder, kDecisions);
}

} // namespace

Status SetEncoderSettings(AVCodecContext* encoder, const ConvertOptions& options)
{
    SetRate(encoder, options);
    SetKeyFrames(encoder);
    if (auto failure = SetDecisions(encoder, options))
        return failure;
    // A site's stream is encoded in slices on both cores, to keep up with
    // the download. Any other is encoded whole on one core, beside its
    // decoder on the other: slices cut the prediction at their edges
    // (0.05 dB of SSIM on the pans).
    encoder->thread_type = FF_THREAD_SLICE;
    encoder->thread_count = options.origin == InputOrigin::SiteStream ? 2 : 1;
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
