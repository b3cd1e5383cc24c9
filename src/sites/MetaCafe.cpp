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

std::optional<QString> MetaCafePageAddress(const QString& typed)
{
    CParserURL fields(typed);
    if (!fields[QStringLiteral("_url")].contains(QStringLiteral("metacafe.com/watch")))
        return std::nullopt;
    // The watch page needs nothing rebuilt: it is fetched as typed.
    return typed;
}
