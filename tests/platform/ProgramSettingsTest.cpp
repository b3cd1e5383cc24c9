// The settings both programs share: where they live, and which maker's web
// addresses are taken.
#include "platform/ProgramSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Points user-scope native QSettings at a temporary folder, so each test starts with nothing
// stored. setPath is process-wide and is set anew by every fixture instance, and the folder is
// deleted with the fixture.
class ProgramSettingsTest : public ::testing::Test {
protected:
    ProgramSettingsTest() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path()); }

    // Writes services/Web into the file ProgramSettings reads. The QSettings object is destroyed
    // at the closing brace, which writes the value to disk before MakerWeb looks.
    void StoreWeb(const QString& value) const
    {
        QSettings file(config.filePath(QStringLiteral("tamble/tamble.conf")), QSettings::NativeFormat);
        file.setValue(QStringLiteral("services/Web"), value);
    }

    QTemporaryDir config;
};

TEST_F(ProgramSettingsTest, MakerWebTakesOnlyHttpAddressesWithAHost)
{
    EXPECT_EQ(ProgramSettings::MakerWeb(), "http://www.tamble.example") << "nothing stored";
    // Only http and https addresses with a host pass, after the value is trimmed and trailing
    // slashes, even doubled ones, are cut; a port stays. Any other scheme, a bare host, an address
    // with no host and an empty value give the built-in address.
    const struct {
        const char* stored;
        const char* taken;
    } cases[] = {
        {"https://search.example", "https://search.example"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {" http://svc.example/tamble// ", "http://svc.example/tamble"},
        {"ftp://svc.example", "http://www.tamble.example"},
        {"file:///etc/passwd", "http://www.tamble.example"},
        {"javascript:alert(1)", "http://www.tamble.example"},
        {"http://", "http://www.tamble.example"},
        {"svc.example", "http://www.tamble.example"},
        {"", "http://www.tamble.example"},
    };
    // Every case overwrites the same key, so nothing carries over from the case before.
    for (const auto& c : cases) {
        StoreWeb(QString::fromLatin1(c.stored));
        EXPECT_EQ(ProgramSettings::MakerWeb(), QLatin1String(c.taken)) << c.stored;
    }
}

TEST_F(ProgramSettingsTest, OutputFolderWrittenAtOnceToTheSharedFile)
{
    ProgramSettings::SetOutputFolder(QStringLiteral("/srv/videos"));
    // A fresh QSettings on the file, with no sync from this side, shows that SetOutputFolder wrote
    // settings/Path to disk itself.
    const QSettings file(config.filePath(QStringLiteral("tamble/tamble.conf")), QSettings::NativeFormat);
    EXPECT_EQ(file.value(QStringLiteral("settings/Path")).toString(), "/srv/videos");
    EXPECT_EQ(ProgramSettings::OutputFolder(), "/srv/videos");
}

// [subtitles]: on by default, languages as a trimmed list, automatic
// captions unless "no", the encoding as written.
TEST_F(ProgramSettingsTest, SubtitleSettingsWithTheirDefaults)
{
    // Defaults with no file at all: both switches on, languages and encoding empty.
    EXPECT_TRUE(ProgramSettings::SubtitlesEnabled());
    EXPECT_TRUE(ProgramSettings::SubtitleAutomatic());
    EXPECT_TRUE(ProgramSettings::SubtitleLanguages().isEmpty());
    EXPECT_TRUE(ProgramSettings::SubtitleEncoding().isEmpty());

    // As a person writes the file, not as QSettings would.
    QFile file(config.filePath(QStringLiteral("tamble/tamble.conf")));
    // The temporary folder is new, so the subfolder must exist before QFile can create the file
    // inside it.
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("tamble"))));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Automatic=No still counts as no. The empty entry between the commas is dropped, and each
    // language and the encoding are trimmed.
    file.write("[subtitles]\nEnabled=no\nAutomatic=No\nLanguages=de, en,,pt-BR \n"
               "Encoding= windows-1251 \n");
    file.close();
    EXPECT_FALSE(ProgramSettings::SubtitlesEnabled());
    EXPECT_FALSE(ProgramSettings::SubtitleAutomatic());
    EXPECT_EQ(ProgramSettings::SubtitleLanguages(), QStringList({"de", "en", "pt-BR"}));
    EXPECT_EQ(ProgramSettings::SubtitleEncoding(), "windows-1251");

    // Only no, off, false and 0 switch it off; YES and even maybe leave it on.
    const struct {
        const char* stored;
        bool on;
    } cases[] = {{"yes", true}, {"YES", true}, {"off", false}, {"false", false},
                 {"0", false},  {"maybe", true}};
    for (const auto& c : cases) {
        QSettings settings(config.filePath(QStringLiteral("tamble/tamble.conf")), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("subtitles/Enabled"), QString::fromLatin1(c.stored));
        // sync puts the value on disk before SubtitlesEnabled reads the file.
        settings.sync();
        EXPECT_EQ(ProgramSettings::SubtitlesEnabled(), c.on) << c.stored;
    }
}

// [extractor] cookies: empty by default, trimmed as written.
TEST_F(ProgramSettingsTest, CookieSettingsAsWritten)
{
    EXPECT_TRUE(ProgramSettings::ExtractorCookiesFromBrowser().isEmpty());
    EXPECT_TRUE(ProgramSettings::ExtractorCookiesFile().isEmpty());

    QFile file(config.filePath(QStringLiteral("tamble/tamble.conf")));
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("tamble"))));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The space inside the cookie file's path survives; only the ends are trimmed.
    file.write("[extractor]\nCookiesFromBrowser= chromium:Default \nCookiesFile=/home/me/my cookies.txt\n");
    file.close();
    EXPECT_EQ(ProgramSettings::ExtractorCookiesFromBrowser(), "chromium:Default");
    EXPECT_EQ(ProgramSettings::ExtractorCookiesFile(), "/home/me/my cookies.txt");
}

}  // namespace
