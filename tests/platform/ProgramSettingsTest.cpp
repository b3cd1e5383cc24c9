// The settings both programs share: where they live, and which maker's web
// addresses are taken.
#include "platform/ProgramSettings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

class ProgramSettingsTest : public ::testing::Test {
protected:
    ProgramSettingsTest() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path()); }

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
    for (const auto& c : cases) {
        StoreWeb(QString::fromLatin1(c.stored));
        EXPECT_EQ(ProgramSettings::MakerWeb(), QLatin1String(c.taken)) << c.stored;
    }
}

TEST_F(ProgramSettingsTest, OutputFolderWrittenAtOnceToTheSharedFile)
{
    ProgramSettings::SetOutputFolder(QStringLiteral("/srv/videos"));
    const QSettings file(config.filePath(QStringLiteral("tamble/tamble.conf")), QSettings::NativeFormat);
    EXPECT_EQ(file.value(QStringLiteral("settings/Path")).toString(), "/srv/videos");
    EXPECT_EQ(ProgramSettings::OutputFolder(), "/srv/videos");
}

}  // namespace
