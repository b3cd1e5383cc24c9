#pragma once

#include "extractor/PageVideo.h"

#include <atomic>
#include <functional>
#include <optional>

struct ResolvedInput;

// One of a page's formats again, with a fresh address, for when its
// address has expired or is refused; nullopt when there is none to give.
using FreshFormat = std::function<std::optional<PageFormat>(const PageFormat& stale)>;

// Asks the yt-dlp that read the page for that page again (the same video of
// it), for the format of the stale one's id. Throws StopRequested when
// stopped, and PageError when yt-dlp fails or no longer gives that format as
// one file over http(s). page must outlive the function.
FreshFormat AskAgainFor(const ResolvedInput& page, const std::atomic<bool>& stop);
