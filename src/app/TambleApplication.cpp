/*
 * Sets a black tooltip palette for the whole application and keeps the output folder in step with
 * ProgramSettings: loaded at start, stored on each choice the main window reports, and once more
 * as the window finishes, just before quitting.
 */
#include "app/TambleApplication.h"

#include "platform/ProgramSettings.h"
#include "ui/MainWindow.h"

#include <QToolTip>

TambleApplication::TambleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The window icon is the main window's own; the chooser inherits it.
    // Tooltips are light grey on black throughout the program.
    QPalette tooltips = QToolTip::palette();
    const QColor text(200, 200, 200);
    tooltips.setColor(QPalette::ToolTipBase, Qt::black);
    tooltips.setColor(QPalette::ToolTipText, text);
    tooltips.setColor(QPalette::Window, Qt::black);
    tooltips.setColor(QPalette::WindowText, text);
    QToolTip::setPalette(tooltips);
}

const QString& TambleApplication::LoadOutputFolder()
{
    m_outputFolder = ProgramSettings::OutputFolder();
    return m_outputFolder;
}

void TambleApplication::Attach(MainWindow& window)
{
    connect(&window, &MainWindow::outputFolderChosen, this, [this](const QString& folder) {
        m_outputFolder = folder;
        StoreOutputFolder();
    });
    // Storing before quit() saves the folder whichever way the dialog ended, accepted or rejected.
    connect(&window, &QDialog::finished, this, [this] {
        StoreOutputFolder();
        quit();
    });
}

void TambleApplication::StoreOutputFolder()
{
    ProgramSettings::SetOutputFolder(m_outputFolder);
}
