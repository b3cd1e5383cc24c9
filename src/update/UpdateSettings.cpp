/*
 * Supplies the updater's defaults: folders based on XDG, the path of the shipped release key, and
 * conversion of the keep-current choice to and from its stored text. WithDefaults fills each empty
 * field. It also trims the release address.
 */
#include "update/UpdateSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
QString XdgFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored, as the XDG base directory rules require.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::home().filePath(fallback);
}

}  // namespace

KeepCurrent KeepCurrentFromText(const QString& text)
{
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("yes"))
        return KeepCurrent::Yes;
    if (value == QLatin1String("no"))
        return KeepCurrent::No;
    return KeepCurrent::Ask;
}

QString KeepCurrentText(KeepCurrent value)
{
    switch (value) {
    case KeepCurrent::Yes:
        return QStringLiteral("yes");
    case KeepCurrent::No:
        return QStringLiteral("no");
    case KeepCurrent::Ask:
        // Ask leaves the switch, so a value outside the three enumerators also gets "ask".
        break;
    }
    return QStringLiteral("ask");
}

QString DefaultKeptFolder()
{
    return XdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/tamble/extractor");
}

QString DefaultStateFolder()
{
    return XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/tamble");
}

QString ShippedReleaseKey()
{
    // Both paths come from preprocessor definitions. Only the installed one is checked on disk.
    const QString installed = QStringLiteral(TAMBLE_RELEASE_KEY_INSTALLED);
    if (QFileInfo(installed).isFile())
        return installed;
    return QStringLiteral(TAMBLE_RELEASE_KEY_SOURCE);
}

UpdateSettings WithDefaults(UpdateSettings settings)
{
    const UpdateSettings defaults;
    settings.releases = settings.releases.trimmed();
    // Every trailing slash is removed, so the paths ReleaseServer appends never form "//". An
    // address made only of slashes ends up empty and takes the default.
    while (settings.releases.endsWith(QLatin1Char('/')))
        settings.releases.chop(1);
    if (settings.releases.isEmpty())
        settings.releases = defaults.releases;
    // A key path of spaces only counts as empty; any other path is kept untrimmed.
    if (settings.releaseKey.trimmed().isEmpty())
        settings.releaseKey = ShippedReleaseKey();
    if (settings.keptFolder.isEmpty())
        settings.keptFolder = DefaultKeptFolder();
    if (settings.stateFolder.isEmpty())
        settings.stateFolder = DefaultStateFolder();
    return settings;
}
