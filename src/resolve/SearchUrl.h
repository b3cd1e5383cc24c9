#pragma once

#include <QString>

// The maker's search, under its web address makerWeb, for a typed text that
// nothing recognised.
QString SearchUrl(const QString& makerWeb, const QString& typed);
