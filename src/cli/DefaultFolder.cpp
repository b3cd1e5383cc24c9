#include "cli/DefaultFolder.h"

#include "platform/OutputFolderSetting.h"

QString DefaultOutputFolder()
{
    // The window program's own setting, shared on purpose.
    return ReadOutputFolder(QStringLiteral("tamble"));
}
