#pragma once

#include <QApplication>
#include <QString>

// The window program: reads the output folder, runs the main window until it
// closes, and stores the folder again however it closed.
class CtambleApp : public QApplication {
public:
    CtambleApp(int& argc, char** argv);

    // Reads the stored output folder and runs the main window modally.
    void InitInstance();
    // Stores the output folder; returns the process's exit code.
    int ExitInstance();

    // The single source of the output folder while the program runs.
    QString m_outputFolder;
};
