#pragma once

#include <QHash>
#include <QString>

// A text-to-text map of named fields cut out of web text. Raw indexing with
// operator[] returns the stored value and enters an absent key empty;
// GetValue cleans the value and never enters anything.
class CFieldExtractor : public QHash<QString, QString> {
public:
    virtual ~CFieldExtractor() = default;

    // The value with "\n" turned into line feeds and quotes stripped from both
    // ends; empty when the key is absent.
    QString GetValue(const QString& key) const;
};

// Fields of an address or a query string. With the address flag set, the part
// in front of the first '?' goes under "_url".
class CParserURL : public CFieldExtractor {
public:
    CParserURL() = default;
    explicit CParserURL(const QString& text);

    // Empties the map, then fills it from text.
    void Parse(const QString& text, bool isUrl);
};

// Fields of a flat object literal: name: value pairs between the first '{'
// and the first '}'.
class CParserJSON : public CFieldExtractor {
public:
    CParserJSON() = default;
    explicit CParserJSON(const QString& text);

    // Adds the pairs of text to the map (existing keys not in text stay).
    void Parse(const QString& text);
};
