#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/WriteSubtitles.h"

// The converter and the FFmpeg libraries live in a module loaded on first
// use: they are heavy to load, and a job loads them in the background while
// its stream downloads.

// Starts loading the converter module if nothing has started it yet.
void PreloadConverter();

// Returns once a load that has started has finished. A process must not
// begin to exit while the module loads: its libraries would initialise
// while exit tears the process down.
void WaitForConverterLoad();

// ConvertToAvi through the module; a module that cannot be loaded gives a
// failed outcome.
ConvertOutcome ConvertToAviInModule(const QByteArray& inputPath, const QByteArray& outputPath,
                                    std::atomic<int>* progress, const std::atomic<bool>* abort,
                                    const ConvertOptions& options = {});

// WriteSubtitles through the module; a module that cannot be loaded, or one
// without the subtitle entry, gives a failed outcome.
SubtitleOutcome WriteSubtitlesInModule(const QByteArray& inputPath, const QByteArray& outputPath,
                                       const SubtitleOptions& options,
                                       const std::atomic<bool>* abort = nullptr);

// verbose: FFmpeg's own log lines reach stderr (they never do otherwise).
// Takes effect when the module loads, or at once if it has loaded.
void SetConverterLogVerbose(bool verbose);
