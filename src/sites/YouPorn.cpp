#include "download/Downloader.h"
#include "sites/FieldExtractor.h"
#include "sites/PageHelpers.h"
#include "sites/SiteHosts.h"

void CDownloader::ParseYouPorn()
{
    if (m_found)
        return;

    const QString address = CParserURL(m_url)[QStringLiteral("_url")];
    const QString marker = QStringLiteral("youporn.com/watch/");
    const qsizetype at = address.indexOf(marker);
    if (at < 0)
        return;
    qsizetype end = at + marker.size();
    while (end < address.size() && address[end] >= u'0' && address[end] <= u'9')
        ++end;
    const QString id = address.mid(at + marker.size(), end - at - marker.size());

    // Answering the age question in the address skips the site's entry page.
    m_pageUrl = QString::fromLatin1(SiteHosts::kYouPornWeb) + QStringLiteral("/watch/") + id +
                QStringLiteral("?user_choice=Enter");
    FetchPage();

    const std::optional<QString> title = TitleInWindow(m_page, 240);
    if (!title)
        return;
    m_fileName = *title;
    MakeFileName();

    // The player is set up as addVariable('file', '...'); the address stands
    // in the page as the player takes it.
    const std::optional<QString> file =
        QuotedAfterMarker(m_page, QStringLiteral("'file'"), 6, 11, u'\'');
    if (!file)
        return;

    m_videoUrl = *file;
    m_found = true;
}
