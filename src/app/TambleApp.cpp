#include "app/TambleApp.h"

#include "platform/OutputFolderSetting.h"
#include "ui/TambleDlg.h"

CtambleApp::CtambleApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The application name stays the executable's base name: it names the settings.
    setOrganizationName(QStringLiteral("tamble"));
    // The window icon is the main window's own; the chooser inherits it.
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
