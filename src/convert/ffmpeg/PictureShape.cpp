#include "convert/ffmpeg/PictureShape.h"

#include "convert/ffmpeg/PlayerLimits.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <utility>

namespace convert {

namespace {

// MPEG-4 writes the time base's denominator in 16 bits.
constexpr int kMaxTimeScale = 65535;

bool Valid(AVRational rate)
{
    return rate.num > 0 && rate.den > 0 && rate.num <= kMaxTimeScale;
}

// A site's stream: its base frame rate, the averaged one, or 25 fps when the
// demuxer could not tell.
AVRational SiteRate(const AVStream* input)
{
    for (AVRational rate : {input->r_frame_rate, input->avg_frame_rate})
        if (Valid(rate))
            return rate;
    return AVRational{25, 1};
}

// The usual rate nearest to fps when it is close to one; else fps itself as
// a plain fraction.
AVRational Tidied(double fps)
{
    static constexpr AVRational kUsual[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                            {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    for (AVRational usual : kUsual)
        if (std::fabs(fps / av_q2d(usual) - 1.0) < 0.0003)
            return usual;
    AVRational rate = av_d2q(fps, 1001);
    return Valid(rate) ? rate : AVRational{25, 1};
}

// Any other input, phones' irregular timing included: the base rate when it
// is a real frame rate, else the average. A base rate far above the average
// (an irregular stream's common time grid) would fill the file with
// repeated frames.
AVRational OtherRate(const AVStream* input)
{
    const AVRational base = input->r_frame_rate;
    const AVRational average = input->avg_frame_rate;
    const bool baseUsable = base.num > 0 && base.den > 0 && av_q2d(base) <= 120.0;
    const bool averageUsable = average.num > 0 && average.den > 0;
    if (baseUsable && (!averageUsable || av_q2d(base) <= av_q2d(average) * 1.5))
        return Tidied(av_q2d(base));
    if (averageUsable)
        return Tidied(av_q2d(average));
    return AVRational{25, 1};
}

// Clockwise quarter turns from the stream's display matrix.
int QuarterTurns(const AVStream* input)
{
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(input, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    const long turns = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

int EvenDown(double size)
{
    return std::max(2, static_cast<int>(size) & ~1);
}

// Scales width x height down, shape kept, into the players' frame size and
// macroblock rate.
void FitPlayer(int& width, int& height, AVRational rate)
{
    const int maxHeight =
        av_q2d(rate) > 25.0 ? player::kMaxHeightAbove25 : player::kMaxHeight;
    double scale = std::min({1.0, double(player::kMaxWidth) / width, double(maxHeight) / height});
    const double fullWidth = width;
    const double fullHeight = height;
    for (;;) {
        width = EvenDown(fullWidth * scale);
        height = EvenDown(fullHeight * scale);
        const double perSecond = double(Macroblocks(width, height)) * av_q2d(rate);
        if (perSecond <= double(player::kMaxMacroblocksPerSecond) || width <= 16)
            return;
        scale *= 0.99;
    }
}

} // namespace

PictureShape ShapeFor(const AVStream* input, const AVCodecContext* decoder,
                      const ConvertOptions& options)
{
    PictureShape shape;
    const bool site = options.origin == InputOrigin::SiteStream;
    shape.frameRate = site ? SiteRate(input) : OtherRate(input);
    shape.dropLate = !site;
    if (options.profile == ConvertProfile::Player) {
        // Halved, not resampled, so every other picture is kept as it was.
        while (av_q2d(shape.frameRate) > player::kMaxFrameRate + 0.001) {
            if (shape.frameRate.num % 2 == 0)
                shape.frameRate.num /= 2;
            else
                shape.frameRate.den *= 2;
            shape.dropLate = true;
        }
    }

    shape.quarterTurns = QuarterTurns(input);
    int width = decoder->width;
    int height = decoder->height;
    shape.sampleAspect = decoder->sample_aspect_ratio.num > 0 ? decoder->sample_aspect_ratio
                                                              : AVRational{0, 1};
    if (shape.quarterTurns % 2) {
        std::swap(width, height);
        std::swap(shape.sampleAspect.num, shape.sampleAspect.den);
        if (shape.sampleAspect.num == 0)
            shape.sampleAspect = AVRational{0, 1};
    }
    if (options.profile == ConvertProfile::Player) {
        FitPlayer(width, height, shape.frameRate);
    } else {
        width = EvenDown(width);
        height = EvenDown(height);
    }
    shape.width = width;
    shape.height = height;
    return shape;
}

} // namespace convert
