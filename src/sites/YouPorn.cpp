#include "sites/FieldExtractor.h"
#include "sites/PageCuts.h"
#include "sites/PageHelpers.h"
#include "sites/SiteHosts.h"

PageCut CutYouPornPage(const QString& page)
{
    PageCut cut;
    cut.name = TitleInWindow(page, 240);
    if (!cut.name)
        return cut;

    // The player is set up as addVariable('file', '...'); the address stands
    // in the page as the player takes it.
    cut.videoUrl = QuotedAfterMarker(page, QStringLiteral("'file'"), 6, 11, u'\'');
    return cut;
}

std::optional<QString> YouPornPageAddress(const QString& typed)
{
    const QString address = CParserURL(typed)[QStringLiteral("_url")];
    const QString marker = QStringLiteral("youporn.com/watch/");
    const qsizetype at = address.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    qsizetype end = at + marker.size();
    while (end < address.size() && address[end] >= u'0' && address[end] <= u'9')
        ++end;
    const QString id = address.mid(at + marker.size(), end - at - marker.size());

    // Answering the age question in the address skips the site's entry page.
    return QString::fromLatin1(SiteHosts::kYouPornWeb) + QStringLiteral("/watch/") + id +
           QStringLiteral("?user_choice=Enter");
}
