#pragma once

#include "platform/HttpSession.h"
#include "sites/FieldExtractor.h"

#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>

// Event type of the checker's "news ready" message, numbered like the window
// message; posted with wParam 1, lParam 0.
inline constexpr QEvent::Type WM_NEWS_READY = static_cast<QEvent::Type>(1224);

// Asks the maker's version service, in the background, for the news lines
// and keeps them in m_fields. Retries after network failures.
class CVersion : public HttpSession {
public:
    explicit CVersion(std::chrono::milliseconds retryPeriod = std::chrono::milliseconds(120000));
    // Stops the thread (its transfer aborted, its wait woken) and joins it.
    ~CVersion() override;

    // Starts the checker's thread; once.
    void Start();
    // Stops and joins the thread; safe to call more than once.
    void Stop();

    // Filled before m_done is set, never written after.
    CParserJSON m_fields;
    // Receives WM_NEWS_READY; may be set after Start.
    std::atomic<QObject*> m_hwnd{nullptr};
    // Set with release ordering once m_fields is complete; read with acquire.
    std::atomic<bool> m_done{false};
};
