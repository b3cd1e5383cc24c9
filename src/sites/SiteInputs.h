#pragma once

#include "inputs/InputAnswer.h"
#include "inputs/PageFetcher.h"

#include <QString>

// The five sites as inputs: an address of the site has its page fetched and
// cut; a page without a title or a stream address gives no video.
InputAnswer RecogniseYouTube(const QString& typed, PageFetcher& pages);
InputAnswer RecogniseGoogleVideo(const QString& typed, PageFetcher& pages);
InputAnswer RecogniseMetaCafe(const QString& typed, PageFetcher& pages);
InputAnswer RecogniseYouPorn(const QString& typed, PageFetcher& pages);
InputAnswer RecognisePornoTube(const QString& typed, PageFetcher& pages);
