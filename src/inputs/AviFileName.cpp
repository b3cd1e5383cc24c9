#include "inputs/AviFileName.h"

namespace {

bool Allowed(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
           QStringView(u" -_!()[].").contains(c);
}

}  // namespace

QString AviFileName(const QString& title)
{
    QString name;
    name.reserve(title.size() + 4);
    for (const QChar c : title) {
        if (Allowed(c))
            name += c;
    }
    if (name.isEmpty())
        name = QStringLiteral("downloaded");
    // The allowed characters are ASCII, one byte each: any cut is at a
    // character boundary.
    const QString extension = QStringLiteral(".avi");
    name.truncate(kMaxFileNameBytes - extension.size());
    return name + extension;
}
