#pragma once

#include "download/ConvertToAvi.h"

#include <QString>

// What one job is asked to do.
struct JobRequest {
    // The address, path or text as the user gave it.
    QString address;
    // Where the AVI goes.
    QString folder;
    ConvertProfile profile = ConvertProfile::Player;
};
