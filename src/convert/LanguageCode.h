#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// Language codes as streams, pages and settings give them: ISO 639-1 ("en"),
// ISO 639-2 ("eng", "ger", "deu"), or tags with a region or script ("en-US",
// "pt_BR", "zh-Hans"). Header only: both the core and the converter module
// match languages.
namespace language_code {

// Lower case, "_" as "-", trimmed.
inline QString Normalised(QStringView code)
{
    return code.trimmed().toString().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// The language part of a tag: "pt" of "pt-BR".
inline QString Primary(QStringView code)
{
    return Normalised(code).section(QLatin1Char('-'), 0, 0);
}

// A stream's tag that names no language: none, or "und" (undetermined,
// Matroska's default).
inline bool Untagged(QStringView code)
{
    const QString primary = Primary(code);
    return primary.isEmpty() || primary == QLatin1String("und");
}

// Whether two codes name one language, whatever their forms: "eng" and "en",
// "ger" and "de-AT". Codes that Qt does not know match by their language
// part as written.
inline bool SameLanguage(QStringView a, QStringView b)
{
    const QString primaryA = Primary(a);
    const QString primaryB = Primary(b);
    if (primaryA.isEmpty() || primaryB.isEmpty())
        return false;
    if (primaryA == primaryB)
        return true;
    const QLocale::Language languageA = QLocale::codeToLanguage(primaryA);
    const QLocale::Language languageB = QLocale::codeToLanguage(primaryB);
    return languageA != QLocale::AnyLanguage && languageA != QLocale::C && languageA == languageB;
}

}  // namespace language_code
