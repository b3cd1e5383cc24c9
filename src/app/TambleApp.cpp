#include "app/TambleApp.h"

#include "platform/OutputFolderSetting.h"
#include "ui/TambleDlg.h"
#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

#include <QIcon>

CtambleApp::CtambleApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The application name stays the executable's base name: it names the settings.
    setOrganizationName(QStringLiteral("tamble"));
    const QIcon icon = LoadIconResource(IDI_MAIN);
    if (!icon.isNull())
        setWindowIcon(icon);
}

void CtambleApp::InitInstance()
{
    m_outputFolder = ReadOutputFolder(applicationName());
    CtambleDlg dialog(m_outputFolder);
    dialog.exec();
}

int CtambleApp::ExitInstance()
{
    WriteOutputFolder(applicationName(), m_outputFolder);
    return 0;
}
