#pragma once

#include "download/ConvertToAvi.h"
#include "platform/HttpSession.h"

#include <QString>

// What the input recognisers read and fill while a job finds its video: the
// typed address, the page fetched, the stream's address and the name the AVI
// gets. Reset at the start of every job.
struct SiteFindings {
    // The address the user typed.
    QString url;
    // Set by the first recogniser that found the video; later ones skip.
    bool found = false;
    QString page;
    QString pageUrl;
    // What the server answered for the last page fetched.
    HttpAnswer pageAnswer;
    QString fileName;
    QString videoUrl;
    // The user's own file when the input is one: converted where it is and
    // never written, moved or removed. Empty otherwise.
    QString localPath;
    // Site streams keep their own sound codec; other inputs get what players read.
    InputOrigin origin = InputOrigin::SiteStream;
};
