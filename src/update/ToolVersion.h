#pragma once

#include <QString>
#include <QVersionNumber>

// The first dotted number in a program's --version line or a release tag:
// "2023.03.04" -> 2023.3.4, "deno 2.6.4 (stable, ...)" -> 2.6.4, "v22.1.0"
// -> 22.1.0. Null when there is none.
QVersionNumber ToolVersion(const QString& text);
// The same number as written there ("2023.03.04", "2.6.4"); empty when none.
QString VersionText(const QString& text);

// The yt-dlp from which YouTube needs an external JavaScript runtime, and
// which takes --js-runtimes.
inline QVersionNumber JsRuntimeYtDlp() { return {2025, 11, 12}; }
