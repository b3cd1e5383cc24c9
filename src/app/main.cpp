// tamble: the window program. `tamble [URL...]` starts with the URLs'
// downloads, one after another.
#include "app/StopSignalNotifier.h"
#include "app/TambleApplication.h"
#include "ui/MainWindow.h"

#include <QTimer>

int main(int argc, char* argv[])
{
    TambleApplication app(argc, argv);
    MainWindow window(app.LoadOutputFolder());
    app.Attach(window);
    // A logout, `kill` or Ctrl-C ends the program the way Escape does.
    StopSignalNotifier stopSignals;
    QObject::connect(&stopSignals, &StopSignalNotifier::stopRequested, &window, &QDialog::reject);
    window.show();
    const QStringList arguments = TambleApplication::arguments();
    for (const QString& url : arguments.mid(1))
        QTimer::singleShot(0, &window, [&window, url] { window.Download(url); });
    return TambleApplication::exec();
}
