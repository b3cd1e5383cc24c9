#pragma once

#include "inputs/InputAnswer.h"
#include "inputs/PageFetcher.h"

#include <QString>

#include <atomic>

// Asks the inputs in order (the five sites, a link to a media file, a file
// on this computer, any other web address) and returns the first answer that
// is not NotMine; NotMine when none takes the address. A file on this
// computer whose path a site took without finding a video is the file. Throws
// std::runtime_error("aborted") when abort is set before an input is asked,
// and whatever an input throws (a page that cannot be fetched, a file that
// cannot be read).
InputAnswer RecogniseInput(const QString& typed, PageFetcher& pages, const std::atomic<bool>& abort);
