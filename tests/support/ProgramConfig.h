#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// The programs' settings file in a folder of the test's own, for this
// process, so a test never reads or writes the user's. Job tests leave
// yt-dlp off unless they are about it: it is slow, and they are not.
class ProgramConfig {
public:
    explicit ProgramConfig(const QString& extractor = QStringLiteral("off"))
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        SetExtractor(extractor);
    }

    // [extractor] Program: "off", empty for yt-dlp from PATH, or a path.
    void SetExtractor(const QString& program) const
    {
        QSettings file(m_folder.filePath(QStringLiteral("tamble/tamble.conf")), QSettings::NativeFormat);
        file.setValue(QStringLiteral("extractor/Program"), program);
        // Never a question about keeping yt-dlp current in the middle of a test.
        file.setValue(QStringLiteral("extractor/KeepCurrent"), QStringLiteral("no"));
        // Entries as they were before subtitles, unless a test is about them.
        file.setValue(QStringLiteral("subtitles/Enabled"), QStringLiteral("no"));
    }

private:
    QTemporaryDir m_folder;
};
