/*
 * Joins each site's address check, page fetch and page cut into one input answer. Each Recognise
 * function hands its site's pair of functions to FromSitePage, which answers NotMine for an
 * address that is not the site's, NoVideo when the cut lacks a name or a stream address, and
 * otherwise a fetch target named by the page title.
 */
#include "sites/SiteInputs.h"

#include "inputs/PageNote.h"
#include "sites/PageCuts.h"

#include <optional>

namespace {

using PageAddress = std::optional<QString> (*)(const QString& typed);
using Cut = PageCut (*)(const QString& page);

InputAnswer FromSitePage(const QString& typed, PageFetcher& pages, PageAddress pageAddress, Cut cut)
{
    const std::optional<QString> pageUrl = pageAddress(typed);
    if (!pageUrl)
        return InputAnswer::NotMine();
    const FetchedPage page = pages.Fetch(*pageUrl);
    // The cut sees only page.text; page.answer is used only for the NoVideo note. An exception
    // thrown by the cut is not caught here.
    const PageCut found = cut(page.text);
    if (!found.name || !found.videoUrl)
        return InputAnswer::NoVideo(PageNote(page.answer));
    FetchTarget target;
    target.streamUrl = *found.videoUrl;
    target.name = {*found.name, NameRule::SiteTitle};
    target.origin = InputOrigin::SiteStream;
    return InputAnswer::Fetch(std::move(target));
}

}  // namespace

InputAnswer RecogniseYouTube(const QString& typed, PageFetcher& pages)
{
    return FromSitePage(typed, pages, YouTubePageAddress, CutYouTubePage);
}

InputAnswer RecogniseGoogleVideo(const QString& typed, PageFetcher& pages)
{
    return FromSitePage(typed, pages, GoogleVideoPageAddress, CutGoogleVideoPage);
}

InputAnswer RecogniseMetaCafe(const QString& typed, PageFetcher& pages)
{
    return FromSitePage(typed, pages, MetaCafePageAddress, CutMetaCafePage);
}

InputAnswer RecogniseYouPorn(const QString& typed, PageFetcher& pages)
{
    return FromSitePage(typed, pages, YouPornPageAddress, CutYouPornPage);
}

InputAnswer RecognisePornoTube(const QString& typed, PageFetcher& pages)
{
    return FromSitePage(typed, pages, PornoTubePageAddress, CutPornoTubeAnswer);
}
