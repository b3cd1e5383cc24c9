#include "download/DownloadJob.h"
#include "sites/FieldExtractor.h"
#include "sites/PageCuts.h"
#include "sites/PageHelpers.h"
#include "sites/UnescapeUrl.h"

PageCut CutMetaCafePage(const QString& page)
{
    PageCut cut;
    const std::optional<QString> title = TitleInWindow(page, 240);
    if (!title)
        return cut;
    cut.name = QStringLiteral("MetaCafe  - ") + *title;

    // Written as name="flashvars" value="...": the value's quote comes after
    // the name's own closing quote.
    const std::optional<QString> flashVars =
        QuotedAfterMarker(page, QStringLiteral("flashvars"), 11, 33, u'"');
    if (!flashVars)
        return cut;

    CParserURL fields;
    fields.Parse(*flashVars, false);
    cut.videoUrl = UnescapeUrl(fields[QStringLiteral("mediaURL")]);
    return cut;
}

void DownloadJob::ParseMetaCafe()
{
    if (m_findings.found)
        return;

    CParserURL fields(m_findings.url);
    if (!fields[QStringLiteral("_url")].contains(QStringLiteral("metacafe.com/watch")))
        return;

    // The watch page needs nothing rebuilt: it is fetched as typed.
    m_findings.pageUrl = m_findings.url;
    FetchPage();
    TakePageCut(*this, CutMetaCafePage(m_findings.page));
}
