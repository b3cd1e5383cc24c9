#include "download/Downloader.h"
#include "sites/FieldExtractor.h"
#include "sites/PageHelpers.h"
#include "sites/SiteHosts.h"
#include "sites/UnescapeUrl.h"

void CDownloader::ParseGoogleVideo()
{
    if (m_found)
        return;

    CParserURL fields(m_url);
    if (!fields[QStringLiteral("_url")].contains(QStringLiteral("video.google.com/videoplay")))
        return;
    const QString docId = fields[QStringLiteral("docid")];
    if (docId.size() < 3 || docId.size() > 38)
        return;

    m_pageUrl = QString::fromLatin1(SiteHosts::kGoogleVideoWeb) + QStringLiteral("/videoplay?docid=") +
                docId;
    FetchPage();

    const std::optional<QString> title = TitleInWindow(m_page, 120);
    if (!title)
        return;
    m_fileName = QStringLiteral("GoogleVideo - ") + *title;
    MakeFileName();

    const qsizetype player = m_page.indexOf(QStringLiteral("type=\"application/x-shockwave-flash\""));
    if (player < 0)
        return;
    // The source follows the player's type; the quote offsets fit the way the
    // site writes that tag.
    const std::optional<QString> source =
        QuotedAfterMarker(m_page, QStringLiteral("src="), 3, 23, u'"', player);
    if (!source)
        return;

    fields.Parse(*source, true);
    m_videoUrl = UnescapeUrl(fields[QStringLiteral("videoUrl")]);
    m_found = true;
}
