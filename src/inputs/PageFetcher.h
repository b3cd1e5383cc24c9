#pragma once

#include "platform/HttpSession.h"

#include <QString>

// A page as an input recogniser reads it.
struct FetchedPage {
    // The body as text: at most PageFetcher::kMaxPageBytes - 1 bytes, cut at
    // the first zero byte.
    QString text;
    // What the server answered (error pages are pages too).
    HttpAnswer answer;
};

// Fetches pages for the input recognisers; the job implements it over its
// session, so retries and the abort flag apply.
class PageFetcher {
public:
    static constexpr int kMaxPageBytes = 1048576;

    virtual ~PageFetcher() = default;
    // Throws InternetError when the page cannot be had.
    virtual FetchedPage Fetch(const QString& url) = 0;
};
