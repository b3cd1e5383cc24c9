#include "app/TambleApp.h"

#include "platform/OutputFolderSetting.h"
#include "ui/TambleDlg.h"

CtambleApp::CtambleApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The application name stays the executable's base name: it names the settings.
    setOrganizationName(QStringLiteral("tamble"));
    // The window icon is the main window's own; the chooser inherits it.
}

const QString& CtambleApp::LoadOutputFolder()
{
    m_outputFolder = ReadOutputFolder(applicationName());
    return m_outputFolder;
}

void CtambleApp::Attach(CtambleDlg& window)
{
    connect(&window, &CtambleDlg::outputFolderChosen, this, [this](const QString& folder) {
        m_outputFolder = folder;
        StoreOutputFolder();
    });
    connect(&window, &QDialog::finished, this, [this] {
        StoreOutputFolder();
        quit();
    });
}

void CtambleApp::StoreOutputFolder()
{
    WriteOutputFolder(applicationName(), m_outputFolder);
}
