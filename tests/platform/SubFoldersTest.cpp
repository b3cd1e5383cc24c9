/*
 * Checks ListSubFolders against a real temporary tree. It must give the folders in the order a
 * directory iterator returns them, including hidden folders and links to folders. It must give an
 * empty list for a missing path, a file or a folder it cannot read.
 */
#include "platform/SubFolders.h"
#include "support/FolderTree.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

class SubFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    QTemporaryDir m_dir;
};

// Folders, hidden ones and links to folders included, in the order the file
// system gives (the order a directory iterator sees without sorting).
TEST_F(SubFoldersTest, ListsFoldersInFileSystemOrder)
{
    ASSERT_TRUE(MakeFolderTree(m_dir.path(), {"one/", ".hidden/", "two/inner/", "three/", "file.txt",
                                              ".hidden-file", "zeta/", "alpha/"}));
    ASSERT_TRUE(QFile::link(Path("two"), Path("link-to-folder")));
    ASSERT_TRUE(QFile::link(Path("file.txt"), Path("link-to-file")));
    ASSERT_TRUE(QFile::link(Path("missing"), Path("dangling-link")));

    QStringList iteratorOrder;
    // Unsorted, with hidden and system entries. isDir follows links, so the link to a folder
    // counts while the file link and the dangling link do not.
    QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        if (entry.isDir())
            iteratorOrder.append(entry.fileName());
    }

    const QStringList folders = ListSubFolders(m_dir.path());
    EXPECT_EQ(folders, iteratorOrder);
    QStringList sorted = folders;
    sorted.sort();
    // Sorting checks which folders are listed apart from their order, which the file system
    // decides.
    EXPECT_EQ(sorted, (QStringList{".hidden", "alpha", "link-to-folder", "one", "three", "two", "zeta"}));
}

TEST_F(SubFoldersTest, UnreadablePlacesHaveNoFolders)
{
    ASSERT_TRUE(MakeFolderTree(m_dir.path(), {"file.txt", "locked/inner/"}));
    EXPECT_TRUE(ListSubFolders(Path("missing")).isEmpty());
    EXPECT_TRUE(ListSubFolders(Path("file.txt")).isEmpty());
    // Root ignores permission bits, so the locked folder would still be read.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    ASSERT_TRUE(QFile::setPermissions(Path("locked"), QFileDevice::Permissions()));
    EXPECT_TRUE(ListSubFolders(Path("locked")).isEmpty());
    // Restores access so the temporary folder and inner/ can be deleted afterwards.
    QFile::setPermissions(Path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
