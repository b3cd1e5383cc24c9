#include "download/InputTable.h"

#include "inputs/DirectLink.h"
#include "inputs/LocalInput.h"
#include "sites/SiteInputs.h"

#include <array>
#include <stdexcept>

namespace {

using InputRecogniser = InputAnswer (*)(const QString& typed, PageFetcher& pages);

// The catch-all last: a web address nothing else explained is asked for once.
constexpr std::array<InputRecogniser, 8> kInputs = {
    RecogniseYouTube,    RecogniseGoogleVideo, RecogniseMetaCafe,  RecogniseYouPorn,
    RecognisePornoTube,  RecogniseDirectLink,  RecogniseLocalFile, RecogniseOtherLink,
};

}  // namespace

InputAnswer RecogniseInput(const QString& typed, PageFetcher& pages, const std::atomic<bool>& abort)
{
    for (const InputRecogniser recognise : kInputs) {
        if (abort.load())
            throw std::runtime_error("aborted");
        InputAnswer answer = recognise(typed, pages);
        if (answer.kind == InputAnswer::Kind::NoVideo) {
            // A path on this computer may hold a site's address among its
            // folders: the file is still what the user named.
            if (abort.load())
                throw std::runtime_error("aborted");
            InputAnswer file = RecogniseLocalFile(typed, pages);
            if (file.kind == InputAnswer::Kind::Fetch)
                return file;
        }
        if (answer.kind != InputAnswer::Kind::NotMine)
            return answer;
    }
    return InputAnswer::NotMine();
}
