/*
 * Declares the pointer type and the symbol name a loader uses to look up the module's conversion
 * function.
 */
#pragma once

#include "download/ConvertToAvi.h"

// The one function the converter module exports.
using ConvertEntry = void (*)(const QByteArray& inputPath, const QByteArray& outputPath,
                              std::atomic<int>* progress, const std::atomic<bool>* abort,
                              ConvertOutcome& outcome);
inline constexpr char kConvertEntryName[] = "tamble_convert_to_avi";
