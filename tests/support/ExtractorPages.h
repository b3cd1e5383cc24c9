#pragma once

#include <QFile>
#include <QString>

#include <map>
#include <stdexcept>
#include <string>

// A page from tests/extractor/pages (the small pages the loopback server
// hands to yt-dlp) with its {{PLACEHOLDERS}} filled in.
inline std::string ExtractorPage(const char* name, const std::map<std::string, std::string>& fill)
{
    QFile file(QStringLiteral(TAMBLE_EXTRACTOR_PAGES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("no page ") + name);
    std::string page = file.readAll().toStdString();
    for (const auto& [key, value] : fill) {
        const std::string placeholder = "{{" + key + "}}";
        for (auto at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder))
            page.replace(at, placeholder.size(), value);
    }
    return page;
}
