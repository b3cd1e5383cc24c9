// Widget tests: one application object for the whole program, the window
// program's own, on the offscreen platform unless the caller chose another.
#include "app/TambleApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // The user's settings, kept yt-dlp and state are never the tests': the
    // window asks nothing about yt-dlp unless a test says so.
    const QTemporaryDir home;
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(folder, QFile::encodeName(home.filePath(QString::fromLatin1(folder))));
    QDir().mkpath(home.filePath(QStringLiteral("XDG_CONFIG_HOME/tamble")));
    QFile conf(home.filePath(QStringLiteral("XDG_CONFIG_HOME/tamble/tamble.conf")));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("[extractor]\nKeepCurrent=no\n[subtitles]\nEnabled=no\n");
    conf.close();
    TambleApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
