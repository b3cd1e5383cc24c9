#pragma once

#include <cstdint>

namespace convert {

// Tenths of a percent for a packet at byte position pos of a file of size
// bytes: pos * 1000 / size in 64-bit arithmetic, low 32 bits kept. An unknown
// size (<= 0) or position (< 0) gives 0 rather than a bogus figure.
int ProgressPermille(std::int64_t pos, std::int64_t size);

} // namespace convert
