#pragma once

#include <QString>

// The output folder stored by the window program, else the documents folder.
QString DefaultOutputFolder();
