#include "download/Downloader.h"
#include "sites/FieldExtractor.h"
#include "sites/PageHelpers.h"
#include "sites/SiteHosts.h"

void CDownloader::ParseYouTube()
{
    if (m_found)
        return;

    CParserURL address(m_url);
    if (!address[QStringLiteral("_url")].contains(QStringLiteral("youtube.com/watch")))
        return;
    const QString id = address[QStringLiteral("v")];
    if (id.size() < 8 || id.size() > 18)
        return;

    m_pageUrl = QString::fromLatin1(SiteHosts::kYouTubeWeb) + QStringLiteral("/watch?v=") + id;
    FetchPage();

    const std::optional<QString> title = TitleInWindow(m_page, 220);
    if (!title)
        return;
    m_fileName = *title;
    MakeFileName();

    const QString marker = QStringLiteral("swfArgs");
    const qsizetype args = m_page.indexOf(marker);
    if (args < 0)
        return;
    const CParserJSON player(m_page.mid(args + marker.size(), 280));

    m_videoUrl = QString::fromLatin1(SiteHosts::kYouTubeWeb) +
                 QStringLiteral("/get_video?video_id=") + player.GetValue(QStringLiteral("video_id")) +
                 QStringLiteral("&t=") + player.GetValue(QStringLiteral("t")) +
                 QStringLiteral("&sk=") + player.GetValue(QStringLiteral("sk"));
    m_found = true;
}
