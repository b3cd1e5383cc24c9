// The converter module's entry point.

#include "download/ConverterModuleEntry.h"

extern "C" __attribute__((visibility("default"))) void tamble_convert_to_avi(
    const QByteArray& inputPath, const QByteArray& outputPath, std::atomic<int>* progress,
    const std::atomic<bool>* abort, ConvertOutcome& outcome)
{
    outcome = ConvertToAvi(inputPath, outputPath, progress, abort);
}

static_assert(std::is_same_v<decltype(&tamble_convert_to_avi), ConvertEntry>);
