/*
 * Builds the AVI output name and path. It filters a title down to the kept characters and cuts it
 * by UTF-8 length, numbers names repeated within a run, and checks the output folder. AviPath ties
 * these together: a name from the title, a path in the folder, then " (2)", " (3)" and so on while
 * the path is among those written earlier.
 */
#include "download/AviName.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <QList>
#include <QStringView>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool SiteTitleChar(char32_t c)
{
    // ASCII letters, digits and the listed punctuation. Any other character is dropped unless the
    // rule is AnyScript.
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
           (c < 0x80 && QStringView(u" -_!()[].").contains(QChar(static_cast<char16_t>(c))));
}

bool Kept(char32_t c, NameRule rule)
{
    if (SiteTitleChar(c))
        return true;
    // Letters and digits of any script; combining marks go with their letters.
    return rule == NameRule::AnyScript && c >= 0x80 &&
           (QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing ||
            QChar::category(c) == QChar::Mark_SpacingCombining);
}

// The longest front of name whose UTF-8 takes at most maxBytes.
QString FittingFront(const QString& name, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    // Adds each code point's UTF-8 length (1 to 4 bytes) and stops before the first one that would
    // pass maxBytes. end counts UTF-16 units, two for code points above U+FFFF, so left() never
    // splits a surrogate pair. Example: "é1" with maxBytes 2 keeps é (2 bytes), but 1 would make
    // 3, so the result is "é".
    for (const auto u : name.toUcs4()) {
        const auto c = static_cast<char32_t>(u);
        const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += c >= 0x10000 ? 2 : 1;
    }
    return name.left(end);
}

}  // namespace

QString AviFileName(const QString& title, NameRule rule)
{
    QString name;
    name.reserve(title.size() + 4);
    for (const auto u : title.toUcs4()) {
        const auto c = static_cast<char32_t>(u);
        if (Kept(c, rule))
            name += QString::fromUcs4(&c, 1);
    }
    // A title with nothing kept, such as one wholly in another script under SiteTitle, still gets
    // a name.
    if (name.isEmpty())
        name = QStringLiteral("downloaded");
    const QString extension = QStringLiteral(".avi");
    // ".avi" is four ASCII characters, so its QChar count equals its UTF-8 size, and the name
    // keeps at most 251 bytes.
    return FittingFront(name, kMaxFileNameBytes - extension.size()) + extension;
}

QString NumberedFileName(const QString& fileName, int n)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Because of dot > 0, a name whose only dot is its first character is treated as all stem with
    // no extension.
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const QString number = QStringLiteral(" (%1)").arg(n);
    // The stem is shortened to make room for the number and the extension. Example: a 251-byte
    // stem with n = 2 leaves 255 - 4 - 4 = 247 bytes for the stem.
    return FittingFront(stem, kMaxFileNameBytes - number.toUtf8().size() - extension.toUtf8().size()) + number +
           extension;
}

QString OutputPath(const QString& folder, const QString& fileName, QChar separator)
{
    QString path = folder;
    // Every trailing separator goes, so the folder "/" becomes empty and the result is "/name".
    while (path.endsWith(separator))
        path.chop(1);
    return path + separator + fileName;
}

void CheckOutputFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const std::string quoted = "'" + folder.toStdString() + "'";
    if (folder.isEmpty() || !info.exists())
        throw FileError("the output folder " + quoted + " does not exist");
    if (!info.isDir())
        throw FileError(quoted + " is not a folder");
    // access() checks write and search permission for the real user. errno holds the reason when
    // the check fails.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw FileError("cannot write into the output folder " + quoted + ": " + std::strerror(errno));
}

QString AviPath(const QString& folder, const VideoName& name, const QStringList& writtenBefore)
{
    const QString fileName = AviFileName(name.text, name.rule);
    QString output = OutputPath(folder, fileName);
    // Counts up from 2 until a path is found that this run has not written.
    for (int n = 2; writtenBefore.contains(output); ++n)
        output = OutputPath(folder, NumberedFileName(fileName, n));
    return output;
}
