#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

namespace convert {

// Opens the encoder for the audio: the input's own codec when the muxer can
// carry it and this build can encode it with the input's settings (for other
// inputs than a site's stream: only MP3 and AC-3, at a constant rate),
// otherwise MP3 at the input's sample rate (or the nearest one MP3 has) so
// the sound is kept. asMp3 tells the second case.
Status OpenAudioEncoder(const AVCodecContext* decoder, const AVOutputFormat* muxer,
                        InputOrigin origin, CodecContextPtr& encoder, bool& asMp3);

} // namespace convert
