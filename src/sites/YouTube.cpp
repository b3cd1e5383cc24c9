/*
 * Turns a typed watch address into the watch page to fetch, and cuts that page into a name and a
 * get_video stream address built from three player fields.
 */
#include "sites/FieldExtractor.h"
#include "sites/PageCuts.h"
#include "sites/PageHelpers.h"
#include "sites/SiteHosts.h"

PageCut CutYouTubePage(const QString& page)
{
    PageCut cut;
    cut.name = TitleInWindow(page, 220);
    if (!cut.name)
        return cut;

    const QString marker = QStringLiteral("swfArgs");
    const qsizetype args = page.indexOf(marker);
    if (args < 0)
        return cut;
    // Only 280 characters after the swfArgs marker are parsed, as a flat object between the first
    // '{' and '}'. A missing field adds an empty query value, so the address is always set.
    const CParserJSON player(page.mid(args + marker.size(), 280));

    cut.videoUrl = QString::fromLatin1(SiteHosts::kYouTubeWeb) +
                   QStringLiteral("/get_video?video_id=") + player.GetValue(QStringLiteral("video_id")) +
                   QStringLiteral("&t=") + player.GetValue(QStringLiteral("t")) +
                   QStringLiteral("&sk=") + player.GetValue(QStringLiteral("sk"));
    return cut;
}

std::optional<QString> YouTubePageAddress(const QString& typed)
{
    CParserURL address(typed);
    if (!address[QStringLiteral("_url")].contains(QStringLiteral("youtube.com/watch")))
        return std::nullopt;
    const QString id = address[QStringLiteral("v")];
    if (id.size() < 8 || id.size() > 18)
        return std::nullopt;
    return QString::fromLatin1(SiteHosts::kYouTubeWeb) + QStringLiteral("/watch?v=") + id;
}
