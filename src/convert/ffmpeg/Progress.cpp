#include "convert/ffmpeg/Progress.h"

namespace convert {

int ProgressPermille(std::int64_t pos, std::int64_t size)
{
    if (size <= 0 || pos < 0)
        return 0;
    // pos * 1000 overflows only past 9.2 PB.
    return static_cast<int>(static_cast<std::uint32_t>(pos * 1000 / size));
}

} // namespace convert
