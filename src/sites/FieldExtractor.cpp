#include "sites/FieldExtractor.h"

#include <QHashFunctions>

#include <unordered_map>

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

// Hands each non-empty item of text, as cut at separator, to take: what
// "cut at the first separator, go on with the rest" gives, as views, in one
// pass.
template <typename Take>
void ForEachItem(QStringView text, char16_t separator, Take&& take)
{
    const qsizetype size = text.size();
    const char16_t* chars = text.utf16();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && chars[i] != separator)
            continue;
        if (i > start)
            take(text.mid(start, i - start));
        start = i + 1;
    }
}

// The fields of one text as views into it, the last value of each key
// winning. Stored in the map once per key at the end, so a key that a page
// repeats costs neither an allocation nor a copy per repeat.
class PendingFields {
public:
    void Set(QStringView key, QStringView value) { m_fields[key] = value; }

    void StoreIn(CFieldExtractor& fields) const
    {
        for (const auto& [key, value] : m_fields)
            fields.insert(key.toString(), value.toString());
    }

private:
    struct Hash {
        std::size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    std::unordered_map<QStringView, QStringView, Hash> m_fields;
};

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
    PendingFields pending;
    ForEachItem(query, u'&', [&](QStringView item) {
        const qsizetype equals = item.indexOf(u'=');
        const QStringView key = equals < 0 ? item : item.left(equals);
        if (!key.isEmpty())
            pending.Set(key, equals < 0 ? QStringView() : item.mid(equals + 1));
    });
    pending.StoreIn(*this);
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
    const QStringView body = close > open ? QStringView(text).mid(open + 1, close - open - 1) : QStringView();
    PendingFields pending;
    ForEachItem(body, u',', [&](QStringView rawItem) {
        const QStringView item = TrimBlanks(rawItem);
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            return;
        const QStringView key = TrimBlanks(item.left(colon));
        const QStringView value = TrimBlanks(item.mid(colon + 1));
        // Checked before stripping, so a key of bare quotes lands under "".
        if (!key.isEmpty() && !value.isEmpty())
            pending.Set(StripQuotes(key), value);
    });
    pending.StoreIn(*this);
}
