#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/WriteSubtitles.h"

// The AVI conversion, the converter module's main entry.
using ConvertEntry = void (*)(const QByteArray& inputPath, const QByteArray& outputPath,
                              std::atomic<int>* progress, const std::atomic<bool>* abort,
                              const ConvertOptions& options, ConvertOutcome& outcome);
inline constexpr char kConvertEntryName[] = "tamble_convert_to_avi";

// WriteSubtitles in the module.
using SubtitleEntry = void (*)(const QByteArray& inputPath, const QByteArray& outputPath,
                               const SubtitleOptions& options, const std::atomic<bool>* abort,
                               SubtitleOutcome& outcome);
inline constexpr char kSubtitleEntryName[] = "tamble_write_subtitles";

// Where FFmpeg's own log lines go: nowhere (the default) or, verbose, to
// stderr as FFmpeg writes them. The last error line joins a failed
// conversion's reason either way.
using ConverterLogEntry = void (*)(bool verbose);
inline constexpr char kConverterLogEntryName[] = "tamble_converter_log";
