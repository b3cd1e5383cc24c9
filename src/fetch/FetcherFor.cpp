/*
 * Only a format that CheckFormat calls Fetchable gets Stream; any other fit goes to Pieces.
 */
#include "fetch/FetcherFor.h"

#include "extractor/FormatCheck.h"

Fetcher FetcherFor(const PageFormat& format)
{
    return CheckFormat(format) == FormatFit::Fetchable ? Fetcher::Stream : Fetcher::Pieces;
}
