#pragma once

#include <QString>

// The maker's search for a typed text that nothing recognised.
QString SearchUrl(const QString& typed);
