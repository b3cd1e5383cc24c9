#include "sites/FieldExtractor.h"

namespace {

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// Only the six ASCII blanks: QString::trimmed() would also eat Unicode spaces
// that belong to a page's values.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QStringView StripQuotes(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (end > begin && IsQuote(text[end - 1]))
        --end;
    while (begin < end && IsQuote(text[begin]))
        ++begin;
    return text.mid(begin, end - begin);
}

// Cuts the part in front of the first separator off rest; takes all of rest
// when there is no separator. Views only: a long text is never copied per
// item.
QStringView TakeItem(QStringView& rest, QChar separator)
{
    const qsizetype at = rest.indexOf(separator);
    if (at < 0) {
        const QStringView item = rest;
        rest = {};
        return item;
    }
    const QStringView item = rest.left(at);
    rest = rest.mid(at + 1);
    return item;
}

}  // namespace

QString CFieldExtractor::GetValue(const QString& key) const
{
    QString value = this->value(key);
    value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return StripQuotes(value).toString();
}

CParserURL::CParserURL(const QString& text)
{
    Parse(text, true);
}

void CParserURL::Parse(const QString& text, bool isUrl)
{
    clear();
    QStringView query = text;
    if (isUrl) {
        const qsizetype mark = text.indexOf(u'?');
        if (mark < 0) {
            insert(QStringLiteral("_url"), text);
            return;
        }
        insert(QStringLiteral("_url"), text.left(mark));
        query = query.mid(mark + 1);
    }
    while (!query.isEmpty()) {
        const QStringView item = TakeItem(query, u'&');
        const qsizetype equals = item.indexOf(u'=');
        const QStringView key = equals < 0 ? item : item.left(equals);
        if (!key.isEmpty())
            insert(key.toString(), equals < 0 ? QString() : item.mid(equals + 1).toString());
    }
}

CParserJSON::CParserJSON(const QString& text)
{
    Parse(text);
}

void CParserJSON::Parse(const QString& text)
{
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.indexOf(u'}');
    if (open < 0 || close < 0)
        return;
    QStringView body = close > open ? QStringView(text).mid(open + 1, close - open - 1) : QStringView();
    while (!body.isEmpty()) {
        const QStringView item = TrimBlanks(TakeItem(body, u','));
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = TrimBlanks(item.left(colon));
        const QStringView value = TrimBlanks(item.mid(colon + 1));
        // Checked before stripping, so a key of bare quotes lands under "".
        if (!key.isEmpty() && !value.isEmpty())
            insert(StripQuotes(key).toString(), value.toString());
    }
}
