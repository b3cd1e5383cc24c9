#include "download/Downloader.h"
#include "sites/FieldExtractor.h"
#include "sites/PageHelpers.h"
#include "sites/UnescapeUrl.h"

void CDownloader::ParseMetaCafe()
{
    if (m_found)
        return;

    CParserURL fields(m_url);
    if (!fields[QStringLiteral("_url")].contains(QStringLiteral("metacafe.com/watch")))
        return;

    // The watch page needs nothing rebuilt: it is fetched as typed.
    m_pageUrl = m_url;
    FetchPage();

    const std::optional<QString> title = TitleInWindow(m_page, 240);
    if (!title)
        return;
    m_fileName = QStringLiteral("MetaCafe  - ") + *title;
    MakeFileName();

    // Written as name="flashvars" value="...": the value's quote comes after
    // the name's own closing quote.
    const std::optional<QString> flashVars =
        QuotedAfterMarker(m_page, QStringLiteral("flashvars"), 11, 33, u'"');
    if (!flashVars)
        return;

    fields.Parse(*flashVars, false);
    m_videoUrl = UnescapeUrl(fields[QStringLiteral("mediaURL")]);
    m_found = true;
}
