// The converter module's entry points.

#include "convert/ConverterModuleEntry.h"
#include "convert/module/FfmpegLog.h"

namespace {

// FFmpeg logs through the module from the moment it is loaded.
const bool g_logInstalled = (ffmpeg_log::Install(), true);

}  // namespace

// Exported with C linkage and default visibility so a loader can find it by name. It runs the
// conversion, and when the conversion fails without being aborted, it appends FFmpeg's last error
// line to the reason, unless the reason already contains that line.
extern "C" __attribute__((visibility("default"))) void tamble_convert_to_avi(
    const QByteArray& inputPath, const QByteArray& outputPath, std::atomic<int>* progress,
    const std::atomic<bool>* abort, const ConvertOptions& options, ConvertOutcome& outcome)
{
    // Cleared first, so a line that an earlier call logged cannot be blamed on this conversion.
    ffmpeg_log::ClearLastError();
    outcome = ConvertToAvi(inputPath, outputPath, progress, abort, options);
    // FFmpeg's own last word often says more than the step's error code.
    const QString said = ffmpeg_log::LastError();
    if (!outcome.ok && !outcome.aborted && !said.isEmpty() && !outcome.reason.contains(said))
        outcome.reason += QStringLiteral(" (FFmpeg: ") + said + QLatin1Char(')');
}

// Wraps the subtitle step the same way as the AVI conversion, with outcome.Failed() deciding
// whether the step failed.
extern "C" __attribute__((visibility("default"))) void tamble_write_subtitles(
    const QByteArray& inputPath, const QByteArray& outputPath, const SubtitleOptions& options,
    const std::atomic<bool>* abort, SubtitleOutcome& outcome)
{
    ffmpeg_log::ClearLastError();
    outcome = WriteSubtitles(inputPath, outputPath, options, abort);
    const QString said = ffmpeg_log::LastError();
    if (outcome.Failed() && !outcome.aborted && !said.isEmpty() && !outcome.reason.contains(said))
        outcome.reason += QStringLiteral(" (FFmpeg: ") + said + QLatin1Char(')');
}

extern "C" __attribute__((visibility("default"))) void tamble_converter_log(bool verbose)
{
    ffmpeg_log::SetVerbose(verbose);
}

// These checks stop the build if an exported signature no longer matches the pointer type the
// loader uses for that symbol.
static_assert(std::is_same_v<decltype(&tamble_convert_to_avi), ConvertEntry>);
static_assert(std::is_same_v<decltype(&tamble_write_subtitles), SubtitleEntry>);
static_assert(std::is_same_v<decltype(&tamble_converter_log), ConverterLogEntry>);
