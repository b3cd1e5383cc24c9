#pragma once

#include <QApplication>
#include <QString>

class MainWindow;

// The window program: reads the output folder at start and stores it
// whenever the user chooses another and again when the main window closes;
// the program ends with its main window.
class TambleApplication : public QApplication {
public:
    TambleApplication(int& argc, char** argv);

    // Reads the stored output folder (the documents folder at first) and
    // returns it.
    const QString& LoadOutputFolder();
    // The output folder as the program holds it now.
    const QString& OutputFolder() const { return m_outputFolder; }
    // Makes `window` the program's main window.
    void Attach(MainWindow& window);

private:
    void StoreOutputFolder();

    QString m_outputFolder;
};
