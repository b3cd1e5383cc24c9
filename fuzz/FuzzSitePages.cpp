// Page text in, the site's name and stream address out. The first byte picks
// the site; the rest is the page as fetched.

#include "FuzzCheck.h"
#include "sites/PageCuts.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString page =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    PageCut cut;
    switch (data[0] % 5) {
    case 0:
        cut = CutYouTubePage(page);
        break;
    case 1:
        try {
            cut = CutGoogleVideoPage(page);
        } catch (const std::invalid_argument&) {
            // A stream address ending in '%': the job reports it.
            return 0;
        }
        break;
    case 2:
        try {
            cut = CutMetaCafePage(page);
        } catch (const std::invalid_argument&) {
            return 0;
        }
        break;
    case 3:
        cut = CutYouPornPage(page);
        // Taken from the page as it stands.
        if (cut.videoUrl)
            FUZZ_CHECK(page.contains(*cut.videoUrl));
        break;
    default:
        cut = CutPornoTubeAnswer(page);
        FUZZ_CHECK(cut.name && cut.videoUrl);
        break;
    }
    // No stream address without the title in front of it.
    FUZZ_CHECK(cut.name || !cut.videoUrl);
    if (cut.name && data[0] % 5 != 4)
        FUZZ_CHECK(page.contains(QStringLiteral("<title>")));
    return 0;
}
