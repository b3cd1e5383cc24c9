#pragma once

#include <QString>

#include <optional>

// What each site's page (or player answer) yields, cut out without any
// network: the site's input fetches the page and hands it here. Pure functions of
// their text, so hostile pages can be tried on them directly.
struct PageCut {
    // The output's name before it is made a file name: the site's prefix and
    // the page's title. nullopt when the page has no "<title>"; then nothing
    // else is cut.
    std::optional<QString> name;
    // The stream address; nullopt when the page does not give one.
    std::optional<QString> videoUrl;
};

PageCut CutYouTubePage(const QString& page);
// Throw std::invalid_argument when the escaped stream address ends in '%'.
PageCut CutGoogleVideoPage(const QString& page);
PageCut CutMetaCafePage(const QString& page);
PageCut CutYouPornPage(const QString& page);
// The player's answer always gives both, with empty parts where its fields
// are missing.
PageCut CutPornoTubeAnswer(const QString& answer);

// Which page each site's typed address names, as the site answers it; nullopt
// when the address is not the site's.
std::optional<QString> YouTubePageAddress(const QString& typed);
std::optional<QString> GoogleVideoPageAddress(const QString& typed);
std::optional<QString> MetaCafePageAddress(const QString& typed);
std::optional<QString> YouPornPageAddress(const QString& typed);
std::optional<QString> PornoTubePageAddress(const QString& typed);
