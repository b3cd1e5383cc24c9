/*
 * Keeps the output folder in m_outputFolder. It is loaded from ProgramSettings, stored each time
 * the window reports a new choice, and stored again when the window finishes, which also quits the
 * application.
 */
#include "app/TambleApp.h"

#include "platform/ProgramSettings.h"
#include "ui/TambleDlg.h"

CtambleApp::CtambleApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The window icon is the main window's own; the chooser inherits it.
}

const QString& CtambleApp::LoadOutputFolder()
{
    m_outputFolder = ProgramSettings::OutputFolder();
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
    ProgramSettings::SetOutputFolder(m_outputFolder);
}
