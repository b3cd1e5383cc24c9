#pragma once

#include <QString>

// The longest output file name, in bytes: what the file system allows. The
// converter's temporary output name is a short hidden one of its own.
inline constexpr int kMaxFileNameBytes = 255;

// The AVI file's name for a title: only ASCII letters, digits and
// " -_!()[]." kept, "downloaded" when nothing is left, cut to fit
// kMaxFileNameBytes with ".avi" after it.
QString AviFileName(const QString& title);
