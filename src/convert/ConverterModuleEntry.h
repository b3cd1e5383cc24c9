#pragma once

#include "convert/ConvertToAvi.h"

// The one function the converter module exports.
using ConvertEntry = void (*)(const QByteArray& inputPath, const QByteArray& outputPath,
                              std::atomic<int>* progress, const std::atomic<bool>* abort,
                              const ConvertOptions& options, ConvertOutcome& outcome);
inline constexpr char kConvertEntryName[] = "tamble_convert_to_avi";

// Where FFmpeg's own log lines go: nowhere (the default) or, verbose, to
// stderr as FFmpeg writes them. The last error line joins a failed
// conversion's reason either way.
using ConverterLogEntry = void (*)(bool verbose);
inline constexpr char kConverterLogEntryName[] = "tamble_converter_log";
