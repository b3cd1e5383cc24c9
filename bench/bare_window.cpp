// The floor for bench/startup.sh: a bare Qt window of the main window's size
// showing one line of text, since any window with text pays for Qt's font
// set-up (fontconfig) before its first paint.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    window.setFixedSize(601, 376);
    QLabel text(QStringLiteral("Bare Qt Window"), &window);
    text.move(84, 168);
    window.show();
    return app.exec();
}
