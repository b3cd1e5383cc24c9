#pragma once

#include "inputs/VideoName.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The longest output file name, in bytes: what the file system allows. The
// converter's temporary output name is a short hidden one of its own.
inline constexpr int kMaxFileNameBytes = 255;

// The AVI file's name for a title: the characters the rule keeps,
// "downloaded" when none is left, cut at a character so that it fits
// kMaxFileNameBytes (UTF-8) with ".avi" after it.
QString AviFileName(const QString& title, NameRule rule = NameRule::SiteTitle);

// The name with " (n)" before its extension: "Clip.avi" and 2 give
// "Clip (2).avi".
QString NumberedFileName(const QString& fileName, int n);

// The output file's path: the folder without its trailing separators, one
// separator, the file name. The root folder gives "/name".
QString OutputPath(const QString& folder, const QString& fileName,
                   QChar separator = QLatin1Char('/'));

// Throws FileError, with the reason, unless folder is an existing folder
// this process may write files into.
void CheckOutputFolder(const QString& folder);

// The AVI's path for a video in folder. A name that an earlier job of the
// same run wrote (in writtenBefore) gets " (2)", " (3)"... rather than
// replacing that one; a file from before the run is replaced.
QString AviPath(const QString& folder, const VideoName& name, const QStringList& writtenBefore);
