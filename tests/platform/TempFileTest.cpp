/*
 * Checks TempFile with the temporary folder set through TempDirEnvironment to a fresh
 * QTemporaryDir. Two files with the same prefix must get distinct names inside that folder.
 * Written bytes must reach the file after Close, and RemoveFile must delete it. A temporary folder
 * that does not exist must make the constructor throw FileError.
 */
#include "platform/Errors.h"
#include "platform/TempFile.h"
#include "support/TempDirEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>


namespace {

TEST(TempFileTest, CreatesUniqueFilesWithThePrefixInTheTempFolder)
{
    QTemporaryDir dir;
    TempDirEnvironment env(dir.path());

    TempFile first(QStringLiteral("tj"));
    TempFile second(QStringLiteral("tj"));
    EXPECT_NE(first.Path(), second.Path());
    for (const TempFile* file : {&first, &second}) {
        const QFileInfo info(file->Path());
        EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("tj")));
        EXPECT_TRUE(info.exists());
    }
}

TEST(TempFileTest, WritesEveryByteAndRemoves)
{
    QTemporaryDir dir;
    TempDirEnvironment env(dir.path());

    TempFile file(QStringLiteral("tj"));
    const QByteArray data(100000, 'a');
    // 100,000 bytes, then three more, so the file must hold 100,003 bytes in that order.
    file.Write(data.constData(), static_cast<std::size_t>(data.size()));
    file.Write("end", 3);
    // Close comes before reading, so every written byte is on disk.
    file.Close();

    QFile written(file.Path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), data + "end");
    written.close();

    RemoveFile(file.Path());
    EXPECT_FALSE(QFileInfo::exists(file.Path()));
    RemoveFile(file.Path());  // a second removal is harmless
}

TEST(TempFileTest, MissingTempFolderIsAFileError)
{
    QTemporaryDir dir;
    TempDirEnvironment env(dir.path() + QStringLiteral("/does/not/exist"));
    EXPECT_THROW(TempFile(QStringLiteral("tj")), FileError);
}

}  // namespace
