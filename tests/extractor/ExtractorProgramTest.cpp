// Which program the [extractor] Program setting names.
#include "extractor/ExtractorProgram.h"
#include "platform/ProgramSettings.h"

#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// PATH set to one folder for the lifetime of the object.
class PathEnvironment {
public:
    // Saves the old PATH before it is replaced, so that the destructor can put it back and later
    // tests see the PATH they started with.
    explicit PathEnvironment(const QString& folder) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~PathEnvironment() { qputenv("PATH", m_old); }
    // Copying is deleted so that only one object restores PATH, and only once.
    PathEnvironment(const PathEnvironment&) = delete;
    PathEnvironment& operator=(const PathEnvironment&) = delete;

private:
    QByteArray m_old;
};

class ExtractorProgramTest : public ::testing::Test {
protected:
    // Writes a shell script that exits 0 and gives it the permissions asked for. The script can
    // only run when those permissions include ExeOwner.
    QString Program(const QString& name, QFile::Permissions permissions) const
    {
        const QString path = WriteFixture(folder.filePath(name), "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(path, permissions);
        return path;
    }

    QTemporaryDir folder;
};

// Owner read, write and execute, with nothing for group or others.
constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

TEST_F(ExtractorProgramTest, SettingNamesOffPathOrAProgramOnPath)
{
    const QString onPath = Program(QStringLiteral("yt-dlp"), kExecutable);
    const QString other = Program(QStringLiteral("yt-dlp-nightly"), kExecutable);
    const QString plain = Program(QStringLiteral("not-executable"), QFile::ReadOwner | QFile::WriteOwner);
    // PATH now holds only the temporary folder, so a bare name can only resolve to the scripts
    // written above.
    const PathEnvironment path(folder.path());
    using State = ExtractorProgram::State;
    // An empty or blank setting falls back to yt-dlp on PATH. "off" is matched after trimming, in
    // any case. A bare name is looked up on PATH, and a path is used as it stands. A missing file,
    // a file without execute permission, a folder and an unknown name are each NotInstalled, with
    // an empty path.
    const struct {
        QString setting;
        State state;
        QString path;
    } cases[] = {
        {QString(), State::Ready, onPath},
        {QStringLiteral("  "), State::Ready, onPath},
        {QStringLiteral("off"), State::Off, QString()},
        {QStringLiteral(" OFF "), State::Off, QString()},
        {QStringLiteral("yt-dlp-nightly"), State::Ready, other},
        {other, State::Ready, other},
        {folder.filePath(QStringLiteral("missing/yt-dlp")), State::NotInstalled, QString()},
        {plain, State::NotInstalled, QString()},
        {folder.path(), State::NotInstalled, QString()},
        {QStringLiteral("no-such-program"), State::NotInstalled, QString()},
    };
    for (const auto& c : cases) {
        const ExtractorProgram program = FindExtractorProgram(c.setting);
        EXPECT_EQ(program.state, c.state) << c.setting.toStdString();
        EXPECT_EQ(program.path, c.path) << c.setting.toStdString();
    }
}

TEST_F(ExtractorProgramTest, NothingOnPathIsNotInstalled)
{
    // The folder on PATH is empty, so the default name finds nothing.
    const PathEnvironment path(folder.path());
    EXPECT_EQ(FindExtractorProgram(QString()).state, ExtractorProgram::State::NotInstalled);
}

TEST_F(ExtractorProgramTest, ReadFromTheSettingsFile)
{
    // User-scope settings are pointed at the temporary folder. The test expects ProgramSettings to
    // read the file at tamble/tamble.conf inside it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings file(folder.filePath(QStringLiteral("tamble/tamble.conf")), QSettings::NativeFormat);
    file.setValue(QStringLiteral("extractor/Program"), QStringLiteral("off"));
    // The value is synced to disk before it is read back through ProgramSettings.
    file.sync();
    EXPECT_EQ(FindExtractorProgram(ProgramSettings::ExtractorProgram()).state, ExtractorProgram::State::Off);
    const QString mine = Program(QStringLiteral("my-yt-dlp"), kExecutable);
    // A full path to an executable script replaces "off", and it must come back Ready with the
    // same path.
    file.setValue(QStringLiteral("extractor/Program"), mine);
    file.sync();
    const ExtractorProgram program = FindExtractorProgram(ProgramSettings::ExtractorProgram());
    EXPECT_EQ(program.state, ExtractorProgram::State::Ready);
    EXPECT_EQ(program.path, mine);
}

}  // namespace
