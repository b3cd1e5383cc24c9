/*
 * Replaces FFmpeg's log callback with one that keeps the latest error-level line under a mutex.
 * Every line still goes to FFmpeg's default printer while verbose is on. The converter entry
 * points clear the kept line before a step and read it afterwards.
 */
#include "convert/module/FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <mutex>

namespace ffmpeg_log {

namespace {

std::atomic<bool> g_verbose{false};
std::mutex g_mutex;
QString g_lastError;

void OnLog(void* context, int level, const char* format, va_list args)
{
    // AV_LOG_ERROR and the more severe levels have smaller numbers, so this catches error, fatal
    // and panic lines.
    if (level <= AV_LOG_ERROR) {
        va_list copy;
        // The line is formatted from a copy because args must still be unread when it reaches the
        // default callback below.
        va_copy(copy, args);
        char line[1024];
        int printPrefix = 1;
        // No context: the line without "[flv @ 0x...]".
        av_log_format_line2(nullptr, level, format, copy, line, sizeof line, &printPrefix);
        va_end(copy);
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty()) {
            std::lock_guard lock(g_mutex);
            g_lastError = text;
        }
    }
    if (g_verbose.load(std::memory_order_relaxed))
        av_log_default_callback(context, level, format, args);
}

}  // namespace

void Install()
{
    av_log_set_callback(OnLog);
}

void SetVerbose(bool verbose)
{
    g_verbose.store(verbose);
}

void ClearLastError()
{
    std::lock_guard lock(g_mutex);
    g_lastError.clear();
}

QString LastError()
{
    std::lock_guard lock(g_mutex);
    return g_lastError;
}

}  // namespace ffmpeg_log
