#pragma once

#include <QString>

// Which characters of a title a file name keeps.
enum class NameRule {
    // ASCII letters, digits and " -_!()[].": the five sites' titles.
    SiteTitle,
    // Those, and the letters and digits of every script: titles of pages,
    // links and files, which are often in other scripts.
    AnyScript,
};

// What an input's AVI is named after, as the input gives it: a title, a
// link's or a file's name. The file name itself is made in one place, when
// the job knows its folder.
struct VideoName {
    QString text;
    NameRule rule = NameRule::SiteTitle;
};
