#include "cli/DefaultFolder.h"

#include "platform/ProgramSettings.h"

QString DefaultOutputFolder()
{
    // The window program's own setting, shared on purpose.
    return ProgramSettings::OutputFolder();
}
