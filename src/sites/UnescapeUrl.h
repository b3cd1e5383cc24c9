#pragma once

#include <QString>

// Decodes the percent escapes of control, unsafe and reserved characters and
// of two-byte UTF-8 pairs; leaves every other escape as it stands. Throws
// std::invalid_argument on a '%' in the last position.
QString UnescapeUrl(const QString& url);
