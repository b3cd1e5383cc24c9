#include "resolve/ResolveInput.h"

#include "extractor/PageExtraction.h"
#include "inputs/DirectLink.h"
#include "inputs/LocalInput.h"
#include "platform/Errors.h"
#include "resolve/PageError.h"
#include "resolve/SearchUrl.h"
#include "sites/SiteInputs.h"

#include <array>
#include <optional>
#include <utility>

namespace {

using InputRecogniser = InputAnswer (*)(const QString& typed, PageFetcher& pages);

// The catch-all last: a web address nothing else explained is asked for once.
constexpr std::array<InputRecogniser, 8> kInputs = {
    RecogniseYouTube,    RecogniseGoogleVideo, RecogniseMetaCafe,  RecogniseYouPorn,
    RecognisePornoTube,  RecogniseDirectLink,  RecogniseLocalFile, RecogniseOtherLink,
};

// What the steps pass on to the next.
struct Walk {
    const ResolveRequest& request;
    PageFetcher& pages;
    const std::atomic<bool>& stop;
    // Why nothing has been found so far, for the search.
    QString note;
    bool unreachable = false;
};

using Step = std::optional<ResolvedInput> (*)(Walk& walk);

void StopIfAsked(const std::atomic<bool>& stop)
{
    if (stop.load())
        throw StopRequested();
}

ResolvedInput SearchFor(const Walk& walk)
{
    ResolvedInput search;
    search.kind = ResolvedInput::Kind::Search;
    search.note = walk.note;
    search.searchUrl = SearchUrl(walk.request.makerWeb, walk.request.typed);
    return search;
}

// yt-dlp's answer for the page at the typed address (its video number
// position, or the page as typed for 0); nullopt when it has none.
std::optional<ResolvedInput> AskExtractor(Walk& walk, int position)
{
    const ExtractorProgram program = walk.request.extractor();
    PageExtraction page =
        ExtractPageVideo(program, walk.request.typed, walk.request.profile, walk.stop, {}, position);
    ResolvedInput found;
    switch (page.kind) {
    case PageExtraction::Kind::Found:
        found.kind = ResolvedInput::Kind::PageVideo;
        found.video = std::move(page.video);
        found.extractor = program;
        found.pageAddress = walk.request.typed;
        found.pagePosition = position;
        return found;
    case PageExtraction::Kind::Several:
        found.kind = ResolvedInput::Kind::PageList;
        found.videos = std::move(page.entries);
        return found;
    case PageExtraction::Kind::NotInstalled:
        walk.note = page.note;
        return std::nullopt;
    case PageExtraction::Kind::Unsupported:
    case PageExtraction::Kind::Off:
        return std::nullopt;
    case PageExtraction::Kind::Aborted:
        throw StopRequested();
    case PageExtraction::Kind::Refused:
    case PageExtraction::Kind::Failed:
        break;
    }
    throw PageError(page.reason, page.note);
}

// One video of a page listed before: yt-dlp alone knows it, and nothing
// else is asked.
std::optional<ResolvedInput> ListedVideo(Walk& walk)
{
    if (walk.request.position <= 0)
        return std::nullopt;
    std::optional<ResolvedInput> video = AskExtractor(walk, walk.request.position);
    return video ? std::move(video) : SearchFor(walk);
}

std::optional<ResolvedInput> FromInputs(Walk& walk)
{
    const InputAnswer answer = RecogniseInput(walk.request.typed, walk.pages, walk.stop);
    switch (answer.kind) {
    case InputAnswer::Kind::NotMine:
        return std::nullopt;
    case InputAnswer::Kind::NoVideo:
        walk.note = answer.note;
        return std::nullopt;
    case InputAnswer::Kind::Fetch:
        break;
    }
    ResolvedInput fetch;
    fetch.kind = answer.target.localPath.isEmpty() ? ResolvedInput::Kind::Stream : ResolvedInput::Kind::LocalFile;
    fetch.target = answer.target;
    return fetch;
}

// A page that an input took without finding its video, or that no input
// explained: yt-dlp may know it.
std::optional<ResolvedInput> PageThroughExtractor(Walk& walk)
{
    if (walk.unreachable || !IsWebAddress(walk.request.typed))
        return std::nullopt;
    return AskExtractor(walk, 0);
}

std::optional<ResolvedInput> Search(Walk& walk)
{
    return SearchFor(walk);
}

// The order is the order of the steps: the first answer wins.
constexpr std::array<Step, 4> kSteps = {ListedVideo, FromInputs, PageThroughExtractor, Search};
constexpr std::size_t kAfterProbe = 2;

}  // namespace

ResolvedInput ResolveInput(const ResolveRequest& request, PageFetcher& pages, const std::atomic<bool>& stop,
                           ResolveFrom from, const QString& note, bool unreachable)
{
    Walk walk{request, pages, stop, note, unreachable};
    for (std::size_t step = from == ResolveFrom::Start ? 0 : kAfterProbe; step < kSteps.size(); ++step) {
        StopIfAsked(stop);
        if (std::optional<ResolvedInput> answer = kSteps.at(step)(walk))
            return std::move(*answer);
    }
    return SearchFor(walk);
}

InputAnswer RecogniseInput(const QString& typed, PageFetcher& pages, const std::atomic<bool>& stop)
{
    for (const InputRecogniser recognise : kInputs) {
        StopIfAsked(stop);
        InputAnswer answer = recognise(typed, pages);
        if (answer.kind == InputAnswer::Kind::NoVideo) {
            // A path on this computer may hold a site's address among its
            // folders: the file is still what the user named.
            StopIfAsked(stop);
            InputAnswer file = RecogniseLocalFile(typed, pages);
            if (file.kind == InputAnswer::Kind::Fetch)
                return file;
        }
        if (answer.kind != InputAnswer::Kind::NotMine)
            return answer;
    }
    return InputAnswer::NotMine();
}
