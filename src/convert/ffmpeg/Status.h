#pragma once

#include <QString>

#include <optional>

namespace convert {

// A step that failed and why.
struct Failure {
    QString step;
    QString reason;
    // The input is no media file at all.
    bool notMedia = false;
};

// Empty on success.
using Status = std::optional<Failure>;

// FFmpeg's text for an error code.
QString AvErrorText(int code);

Failure AvFailure(const QString& step, int code);

} // namespace convert
