#pragma once

#include <QString>

// The longest output file name, in bytes: what the file system allows. The
// converter's temporary output name is a short hidden one of its own.
inline constexpr int kMaxFileNameBytes = 255;

// Which characters of a title a file name keeps.
enum class NameRule {
    // ASCII letters, digits and " -_!()[].": the five sites' titles.
    SiteTitle,
    // Those, and the letters and digits of every script: titles of pages,
    // links and files, which are often in other scripts.
    AnyScript,
};

// The AVI file's name for a title: the characters the rule keeps,
// "downloaded" when none is left, cut at a character so that it fits
// kMaxFileNameBytes (UTF-8) with ".avi" after it.
QString AviFileName(const QString& title, NameRule rule = NameRule::SiteTitle);

// The name with " (n)" before its extension: "Clip.avi" and 2 give
// "Clip (2).avi".
QString NumberedFileName(const QString& fileName, int n);
