#pragma once

#include "inputs/PageFetcher.h"

#include <QtGlobal>

#include <atomic>
#include <memory>

// Pages over an HTTP session, tried again as its retry policy says; each
// attempt reads the page from its start.
class SessionPageFetcher : public PageFetcher {
public:
    // bytesRead, when not null, follows the page's bytes as they arrive.
    explicit SessionPageFetcher(HttpSession& session, std::atomic<quint64>* bytesRead = nullptr);

    FetchedPage Fetch(const QString& url) override;

private:
    HttpSession& m_session;
    std::atomic<quint64>* m_bytesRead;
    std::unique_ptr<char[]> m_buffer;
};
