#pragma once

#include <QString>

// The user's documents folder, created when missing.
QString DocumentsFolder();
