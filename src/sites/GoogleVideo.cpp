/*
 * Turns a typed watch address into the page to fetch, and cuts that page into a name and a stream
 * address. The cut needs the title first, then the flash player's src attribute, whose query is
 * parsed and whose videoUrl field is unescaped.
 */
#include "sites/FieldExtractor.h"
#include "sites/PageCuts.h"
#include "sites/PageHelpers.h"
#include "sites/SiteHosts.h"
#include "sites/UnescapeUrl.h"

PageCut CutGoogleVideoPage(const QString& page)
{
    PageCut cut;
    const std::optional<QString> title = TitleInWindow(page, 120);
    if (!title)
        return cut;
    cut.name = QStringLiteral("GoogleVideo - ") + *title;

    const qsizetype player = page.indexOf(QStringLiteral("type=\"application/x-shockwave-flash\""));
    if (player < 0)
        return cut;
    // The source follows the player's type; the quote offsets fit the way the
    // site writes that tag.
    const std::optional<QString> source =
        QuotedAfterMarker(page, QStringLiteral("src="), 3, 23, u'"', player);
    if (!source)
        return cut;

    CParserURL fields;
    fields.Parse(*source, true);
    // operator[] gives an empty text when videoUrl is missing, so the address is then set but
    // empty; UnescapeUrl throws when the value ends in '%'.
    cut.videoUrl = UnescapeUrl(fields[QStringLiteral("videoUrl")]);
    return cut;
}

std::optional<QString> GoogleVideoPageAddress(const QString& typed)
{
    CParserURL fields(typed);
    if (!fields[QStringLiteral("_url")].contains(QStringLiteral("video.google.com/videoplay")))
        return std::nullopt;
    const QString docId = fields[QStringLiteral("docid")];
    if (docId.size() < 3 || docId.size() > 38)
        return std::nullopt;
    return QString::fromLatin1(SiteHosts::kGoogleVideoWeb) + QStringLiteral("/videoplay?docid=") + docId;
}
