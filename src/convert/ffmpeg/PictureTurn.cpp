/*
 * Turns an 8-bit planar picture by whole quarter turns, one plane at a time. TurnPicture works out
 * each plane's size from the pixel format's chroma subsampling and hands it to TurnPlane, which
 * copies each byte to its turned position in the destination.
 */
#include "convert/ffmpeg/PictureTurn.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstdint>

namespace convert {

namespace {

// One plane of width x height bytes (before turning).
void TurnPlane(const std::uint8_t* from, int fromStride, int width, int height, std::uint8_t* to,
               int toStride, int quarterTurns)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = from + std::ptrdiff_t{y} * fromStride;
        for (int x = 0; x < width; ++x) {
            int tx = x;
            int ty = y;
            // Each case maps source (x, y) to target (tx, ty). For a 4 x 2 plane turned once, the
            // byte at x=0, y=1 lands at tx=0, ty=0, so the bottom-left corner becomes the
            // top-left. Any other count copies the plane unturned.
            switch (quarterTurns) {
            case 1:  // clockwise: the left column becomes the top row
                tx = height - 1 - y;
                ty = x;
                break;
            case 2:
                tx = width - 1 - x;
                ty = height - 1 - y;
                break;
            case 3:
                tx = y;
                ty = width - 1 - x;
                break;
            default:
                break;
            }
            to[std::ptrdiff_t{ty} * toStride + tx] = row[x];
        }
    }
}

} // namespace

void TurnPicture(const AVFrame* from, AVFrame* to, int quarterTurns)
{
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(from->format));
    // Planes 1 and 2 are chroma and take the subsampled size, rounded up. Planes 0 and 3 take the
    // full size. The loop ends at the first plane without data.
    for (int plane = 0; plane < 4 && from->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int width = chroma ? AV_CEIL_RSHIFT(from->width, format->log2_chroma_w) : from->width;
        const int height =
            chroma ? AV_CEIL_RSHIFT(from->height, format->log2_chroma_h) : from->height;
        TurnPlane(from->data[plane], from->linesize[plane], width, height, to->data[plane],
                  to->linesize[plane], quarterTurns);
    }
}

} // namespace convert
