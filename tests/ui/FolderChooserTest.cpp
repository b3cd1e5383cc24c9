/*
 * Tests a folder chooser that lists the given volumes as top-level tree items and reads their
 * subfolders in the background. A table test covers the static path splitter, GetPathPart. The
 * fixture builds a small folder tree in a temporary folder and opens a chooser whose only volume
 * is that folder. Its helpers wait until Listing() is false, find tree items by relative path, and
 * press OK as a user would. Parameterised suites cover opening paths, unreadable folders and the
 * ways a modal run can end. Other tests check lazy reading, the wait cursor, a read that blocks,
 * and the chooser's fixed geometry and colours.
 */
#include "platform/SubFolders.h"
#include "support/FolderTree.h"
#include "ui/FolderChooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {

// One row for GetPathPart: a path, the separator to split at, and the parts expected at indexes 0,
// 1 and so on; for example "D:/work/out/" with '/' gives four parts, the last one empty because
// the path ends with a separator.
struct PathPartCase {
    const char* path;
    QChar separator;
    QStringList parts;  // every part; asking for one more finds none
};

TEST(GetPathPartTest, SplitsAtEachSeparator)
{
    // A leading separator gives an empty first part, so "//server/share" starts with two empty
    // parts. An empty path still has one empty part at index 0. Only the given separator splits,
    // so "D:\\work/out" with '\\' keeps "work/out" whole.
    const PathPartCase cases[] = {
        {"D:/work/out/", u'/', {"D:", "work", "out", ""}},
        {"D:\\work\\out\\", u'\\', {"D:", "work", "out", ""}},
        {"D:/work/out", u'/', {"D:", "work", "out"}},
        {"E:", u'/', {"E:"}},
        {"", u'/', {""}},
        {"/home/me/out/", u'/', {"", "home", "me", "out", ""}},
        {"//server/share", u'/', {"", "", "server", "share"}},
        {"/", u'/', {"", ""}},
        {"D:\\work/out", u'\\', {"D:", "work/out"}},
    };
    for (const PathPartCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Seeded with a sentinel so that a call which reports success but never writes the part
        // fails the comparison below.
        QString part = QStringLiteral("untouched");
        for (int index = 0; index < c.parts.size(); ++index) {
            ASSERT_TRUE(FolderChooser::GetPathPart(c.path, index, part, c.separator)) << "part " << index;
            EXPECT_EQ(part, c.parts[index]) << "part " << index;
        }
        // Indexes at and past the part count must fail; "E:" has one part, so indexes 1 and 2 both
        // return false.
        EXPECT_FALSE(FolderChooser::GetPathPart(c.path, c.parts.size(), part, c.separator));
        EXPECT_FALSE(FolderChooser::GetPathPart(c.path, c.parts.size() + 1, part, c.separator));
    }
}

// Dereferences findChild's result directly, so a chooser with no tree crashes the test instead of
// failing it.
QTreeWidget& Tree(const FolderChooser& dialog)
{
    return *dialog.findChild<QTreeWidget*>();
}

// A reference cannot be null, so a missing button ends the test with an exception that names the
// text.
QPushButton& Button(const FolderChooser& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return *button;
    }
    throw std::runtime_error("no button " + text.toStdString());
}

// A chooser whose only volume is a temporary folder tree.
class FolderChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // "Both/" and "both/" differ only in case, for the exact-name cases; "files/" holds only a
        // file and so has no subfolders; "file.txt" at the top is a plain file.
        ASSERT_TRUE(MakeFolderTree(m_dir.path(), {"a/b/c/d/", "a/sibling/x/", "z/y/", "out/", "work/",
                                                  "Both/", "both/", "files/file.txt", "file.txt"}));
    }

    // Joined with '/' so the results compare directly with GetPath, for example Path("a/b/c/").
    QString Path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // Shown (not modal) so that it lists its volumes and walks to `path`.
    std::unique_ptr<FolderChooser> Open(const QString& path, QList<MountedVolume> volumes = {})
    {
        // With no volumes given, the temporary folder is the only volume, as a fixed one.
        if (volumes.isEmpty())
            volumes = {MountedVolume{m_dir.path(), VOLUME_FIXED}};
        // The lambda captures the list by value, so the chooser can still call it after Open
        // returns.
        auto dialog = std::make_unique<FolderChooser>([volumes] { return volumes; });
        dialog->SetPath(path);
        dialog->show();
        // EXPECT rather than ASSERT because this function returns a value; a timeout still records
        // a failure and hands back the dialog.
        EXPECT_TRUE(WaitForListing(*dialog));
        return dialog;
    }

    // Folders are read in the background: until every read has landed.
    static bool WaitForListing(const FolderChooser& dialog)
    {
        // qWaitFor keeps processing events, which lets background reads land; it gives up after
        // ten seconds.
        return QTest::qWaitFor([&] { return !dialog.Listing(); }, 10000);
    }

    // Expands as the user does and waits for the item's folders.
    static void Expand(const FolderChooser& dialog, QTreeWidgetItem* item)
    {
        Tree(dialog).expandItem(item);
        EXPECT_TRUE(WaitForListing(dialog));
    }

    // The item at `relative` below the volume item named `volume` (the tree's
    // folder by default); null when it is not in the tree.
    QTreeWidgetItem* Item(const FolderChooser& dialog, const QString& relative, QString volume = {}) const
    {
        // Volume items show the volume's path as their text, so the temporary folder's path finds
        // the default volume.
        if (volume.isEmpty())
            volume = m_dir.path();
        const QList<QTreeWidgetItem*> volumes = Tree(dialog).findItems(volume, Qt::MatchExactly);
        QTreeWidgetItem* item = volumes.value(0);
        // Empty parts are skipped, so "" returns the volume item itself and "a/b/c/" walks a, b,
        // then c.
        for (const QString& name : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QTreeWidgetItem* child = nullptr;
            // Stops at the first child with that exact text; once the item is null (no such volume
            // or part), it stays null for the rest of the walk.
            for (int i = 0; item && i < item->childCount() && !child; ++i) {
                if (item->child(i)->text(0) == name)
                    child = item->child(i);
            }
            item = child;
        }
        return item;
    }

    static QStringList ChildTexts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts.append(item->child(i)->text(0));
        return texts;
    }

    static QStringList Sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // An item that has not been read yet shows the expand indicator without having any children;
    // the tests check that the indicator goes once a read finds nothing.
    static bool ShowsIndicator(const QTreeWidgetItem* item)
    {
        return item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    }

    // Presses OK as a user does and gives the chosen folder.
    static QString ChooseWithOk(FolderChooser& dialog)
    {
        // The click must both hide the dialog and accept it; the chosen path is read only after it
        // has closed.
        QTest::mouseClick(&Button(dialog, QStringLiteral("OK")), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.GetPath();
    }

    static void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item)
    {
        // visualItemRect is empty for an item that is scrolled out of view, so the click would
        // miss without the scroll.
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    }

    QTemporaryDir m_dir;
};

// Both paths are relative to the temporary folder; an empty `selected` means the volume item
// itself, whose chosen path is the folder plus '/'.
struct WalkCase {
    const char* name;
    const char* open;      // below the tree's folder
    const char* selected;  // the chosen folder, below the tree's folder
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class FolderChooserWalkTest : public FolderChooserTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(FolderChooserWalkTest, OpensWithTheMatchingFolderSelected)
{
    const WalkCase& c = GetParam();
    const auto dialog = Open(Path(c.open));
    QTreeWidgetItem* expected = Item(*dialog, c.selected);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(Tree(*dialog).currentItem(), expected);
    EXPECT_TRUE(expected->isSelected());
    EXPECT_TRUE(expected->isExpanded());
    EXPECT_EQ(ChooseWithOk(*dialog), Path(c.selected));
}

// Doubled separators collapse; a missing middle part is skipped and the parts after it still
// match; a missing last part stops at the deepest folder that exists; a case-insensitive match is
// used only when there is no exact name; a plain file is not a folder, so the volume stays
// selected.
const WalkCase WALK_CASES[] = {
    {"NestedFolder", "a/b/c", "a/b/c/"},
    {"TrailingSeparator", "a/b/c/", "a/b/c/"},
    {"DoubledSeparators", "a//b/c//", "a/b/c/"},
    {"VolumeItself", "", ""},
    {"MissingMiddlePartSkipped", "gone/out", "out/"},
    {"MissingLastPartSkipped", "a/b/gone", "a/b/"},
    {"CaseIgnoredWithoutExactName", "WORK", "work/"},
    {"ExactNameBeforeOtherCase", "both", "both/"},
    {"ExactNameBeforeOtherCaseUpper", "Both", "Both/"},
    {"PlainFileIsNoFolder", "file.txt", ""},
};

// Names each instance after its case, e.g.
// Paths/FolderChooserWalkTest.OpensWithTheMatchingFolderSelected/NestedFolder.
INSTANTIATE_TEST_SUITE_P(Paths, FolderChooserWalkTest, ::testing::ValuesIn(WALK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderChooserTest, WalkReadsOnlyTheLevelsOnTheWay)
{
    const auto dialog = Open(Path("a/b/c"));
    QTreeWidgetItem* volume = Item(*dialog, "");
    // The volume and each level on the way to a/b/c have been read; lists with more than one entry
    // are sorted because they come in file-system order.
    EXPECT_EQ(Sorted(ChildTexts(volume)), (QStringList{"Both", "a", "both", "files", "out", "work", "z"}));
    EXPECT_EQ(Sorted(ChildTexts(Item(*dialog, "a"))), (QStringList{"b", "sibling"}));
    EXPECT_EQ(ChildTexts(Item(*dialog, "a/b")), QStringList{"c"});
    EXPECT_EQ(ChildTexts(Item(*dialog, "a/b/c")), QStringList{"d"});
    // Items off the way, and "a/b/c/d" below the target, exist but are unread: no children,
    // indicator still shown, and collapsed.
    for (const char* unread : {"a/sibling", "z", "out", "a/b/c/d"}) {
        SCOPED_TRACE(unread);
        const QTreeWidgetItem* item = Item(*dialog, unread);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->childCount(), 0);
        EXPECT_TRUE(ShowsIndicator(item));
        EXPECT_FALSE(item->isExpanded());
    }
}

// Volumes are listed as given and not read until the walk or the user
// expands them: one that cannot be reached costs nothing at opening.
TEST_F(FolderChooserTest, VolumesAreNotReadWhenListed)
{
    // A path that does not exist, offered as a remote volume.
    const QString dead = Path("unreachable-volume");
    const auto dialog = Open(Path("a"), {{m_dir.path(), VOLUME_FIXED}, {dead, VOLUME_REMOTE}});
    QTreeWidget& tree = Tree(*dialog);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), m_dir.path());
    QTreeWidgetItem* remote = tree.topLevelItem(1);
    EXPECT_EQ(remote->text(0), dead);
    EXPECT_TRUE(ShowsIndicator(remote));
    EXPECT_EQ(remote->childCount(), 0);

    // Expanding the missing volume finds nothing: it shows no error, drops the indicator and
    // becomes the current item, so OK gives its path plus '/'.
    Expand(*dialog, remote);
    EXPECT_EQ(remote->childCount(), 0);
    EXPECT_FALSE(ShowsIndicator(remote));
    EXPECT_EQ(ChooseWithOk(*dialog), dead + "/");
}

// The deepest volume holding the path is walked, not the one above it.
TEST_F(FolderChooserTest, WalksTheDeepestVolume)
{
    const QString nested = Path("a/b");
    const auto dialog = Open(Path("a/b/c"), {{m_dir.path(), VOLUME_FIXED}, {nested, VOLUME_REMOVABLE}});
    // The nested volume a/b holds a/b/c at a deeper level than the temporary folder does, so "c"
    // is found under the nested volume's item, and the outer volume is never read.
    QTreeWidgetItem* expected = Item(*dialog, "c", nested);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(Tree(*dialog).currentItem(), expected);
    EXPECT_EQ(Item(*dialog, "")->childCount(), 0);
    EXPECT_EQ(ChooseWithOk(*dialog), nested + "/c/");
}

// Folders appear only at an item's first expansion, in file-system order,
// and are never read again while the chooser is open.
TEST_F(FolderChooserTest, ReadsEachFolderOnceAtFirstExpansion)
{
    const auto dialog = Open(m_dir.path());
    QTreeWidget& tree = Tree(*dialog);
    QTreeWidgetItem* volume = Item(*dialog, "");
    // ListSubFolders gives the order the chooser is expected to keep.
    EXPECT_EQ(ChildTexts(volume), ListSubFolders(m_dir.path()));
    QTreeWidgetItem* a = Item(*dialog, "a");
    EXPECT_EQ(a->childCount(), 0);

    // Expanded from the keyboard: '+' on the current item, after a click has made "a" current.
    ClickItem(tree, a);
    QTest::keyClick(&tree, Qt::Key_Plus);
    EXPECT_TRUE(WaitForListing(*dialog));
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(ChildTexts(a), ListSubFolders(Path("a")));
    EXPECT_EQ(tree.currentItem(), a);

    // Folders made after the first read; collapsing and expanding "a" and the volume again must
    // not show them.
    ASSERT_TRUE(MakeFolderTree(m_dir.path(), {"late/", "a/late/"}));
    for (QTreeWidgetItem* item : {a, volume}) {
        const QStringList before = ChildTexts(item);
        tree.collapseItem(item);
        Expand(*dialog, item);
        EXPECT_EQ(ChildTexts(item), before);
    }
    EXPECT_FALSE(ChildTexts(a).contains("late"));
    EXPECT_FALSE(ChildTexts(volume).contains("late"));
}

TEST_F(FolderChooserTest, ListsHiddenFoldersAndSkipsFiles)
{
    // ".hidden" must be listed, while the file "file.txt" and the file ".dotfile" must not.
    ASSERT_TRUE(MakeFolderTree(m_dir.path(), {"mixed/.hidden/", "mixed/sub/", "mixed/file.txt", "mixed/.dotfile"}));
    const auto dialog = Open(Path("mixed"));
    EXPECT_EQ(Sorted(ChildTexts(Item(*dialog, "mixed"))), (QStringList{".hidden", "sub"}));
}

// A folder with nothing to open loses its expand indicator and is selected.
TEST_F(FolderChooserTest, FolderWithoutFoldersLosesItsIndicator)
{
    const auto dialog = Open(m_dir.path());
    QTreeWidget& tree = Tree(*dialog);
    // "out" is empty and "files" holds only a file; both show the indicator until their first
    // read.
    for (const char* name : {"out", "files"}) {
        SCOPED_TRACE(name);
        QTreeWidgetItem* item = Item(*dialog, name);
        ASSERT_TRUE(ShowsIndicator(item));
        Expand(*dialog, item);
        EXPECT_EQ(item->childCount(), 0);
        EXPECT_FALSE(ShowsIndicator(item));
        EXPECT_EQ(tree.currentItem(), item);
        EXPECT_TRUE(item->isSelected());
    }
}

struct UnreadableCase {
    const char* name;
    // Removing permissions does not stop a process whose effective user id is 0 from reading, so
    // such cases are skipped when running as root.
    bool needsNonRoot;
    // Makes the listed folder "locked" unreadable; false on failure.
    bool (*lock)(const QString& folder);
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class FolderChooserUnreadableTest : public FolderChooserTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(FolderChooserUnreadableTest, ExpandsToNothing)
{
    if (GetParam().needsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    ASSERT_TRUE(MakeFolderTree(m_dir.path(), {"locked/inner/"}));
    const auto dialog = Open(m_dir.path());
    QTreeWidgetItem* locked = Item(*dialog, "locked");
    ASSERT_NE(locked, nullptr);
    ASSERT_TRUE(GetParam().lock(Path("locked")));

    Expand(*dialog, locked);
    // Restores the owner's rights at once, so the temporary folder can still be removed; in the
    // removed-folder case the call simply fails on the missing path.
    QFile::setPermissions(Path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(locked->childCount(), 0);
    EXPECT_FALSE(ShowsIndicator(locked));
    // An unreadable folder must not raise a modal message box.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(ChooseWithOk(*dialog), Path("locked/"));
}

// The first case deletes the folder after it has been listed; the second clears every permission
// bit.
const UnreadableCase UNREADABLE_CASES[] = {
    {"RemovedAfterListing", false, [](const QString& folder) { return QDir(folder).removeRecursively(); }},
    {"NoPermission", true,
     [](const QString& folder) { return QFile::setPermissions(folder, QFileDevice::Permissions()); }},
};

INSTANTIATE_TEST_SUITE_P(Folders, FolderChooserUnreadableTest, ::testing::ValuesIn(UNREADABLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderChooserTest, WaitCursorWhileAFolderIsRead)
{
    const auto dialog = Open(m_dir.path());
    QTreeWidget& tree = Tree(*dialog);
    QList<Qt::CursorShape> shapesWhileInserting;
    // Records the override cursor at each row insertion; every record must be the wait cursor, and
    // none may remain once the read is done.
    QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, dialog.get(), [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapesWhileInserting.append(cursor ? cursor->shape() : Qt::ArrowCursor);
    });
    Expand(*dialog, Item(*dialog, "a"));
    ASSERT_FALSE(shapesWhileInserting.isEmpty());
    for (const Qt::CursorShape shape : shapesWhileInserting)
        EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A folder that takes long to read (a stale network mount) leaves the
// window working; its folders appear when the read returns, and a read that
// returns after the chooser has gone is dropped.
TEST_F(FolderChooserTest, SlowFolderDoesNotHoldTheWindow)
{
    // The read for "a" is matched as Path("a/"), the exact string the reading function is called
    // with.
    const QString slowPath = Path("a/");
    // In the first round the read returns while the chooser is open; in the second, the chooser is
    // destroyed first.
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed before the read returned" : "open");
        // Shared ownership and an atomic flag, because the blocked read can outlive both the
        // dialog and this loop round while the test reads the flag from the window's thread.
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        auto slowReturned = std::make_shared<std::atomic<bool>>(false);
        // The second constructor argument replaces the function that lists a folder's subfolders.
        auto dialog = std::make_unique<FolderChooser>(
            [this] { return QList<MountedVolume>{{m_dir.path(), VOLUME_FIXED}}; },
            [slowPath, released, slowReturned](const QString& path) {
                if (path == slowPath) {
                    // Bounded, so a chooser that waits for it fails instead of hanging.
                    released.wait_for(std::chrono::seconds(3));
                    *slowReturned = true;
                }
                return ListSubFolders(path);
            });
        dialog->SetPath(m_dir.path());
        dialog->show();
        ASSERT_TRUE(WaitForListing(*dialog));
        QTreeWidgetItem* a = Item(*dialog, "a");
        Tree(*dialog).expandItem(a);

        // A 20 ms timer that fires shows that the event loop keeps running while the read is
        // blocked; slowReturned still being false shows that the window did not wait for it.
        bool ticked = false;
        QTimer::singleShot(20, dialog.get(), [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
        EXPECT_FALSE(*slowReturned) << "the window waited for the read";
        EXPECT_TRUE(dialog->Listing());
        EXPECT_EQ(a->childCount(), 0);
        EXPECT_EQ(Tree(*dialog).currentItem(), a);

        // The wait cursor must be gone as soon as the chooser is, even though its read is still
        // blocked.
        if (closeFirst) {
            dialog->reject();
            dialog.reset();
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
        // Unblocks the read so it can return.
        release->set_value();
        if (closeFirst) {
            // Lets the late answer arrive and go nowhere.
            QTest::qWait(50);
            continue;
        }
        ASSERT_TRUE(WaitForListing(*dialog));
        EXPECT_EQ(Sorted(ChildTexts(a)), (QStringList{"b", "sibling"}));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// A path no volume holds opens with nothing selected; OK then gives back the
// opening path with one trailing separator.
TEST_F(FolderChooserTest, OkWithNothingSelectedGivesTheOpeningPath)
{
    // Trailing separators collapse to one, and a relative path is returned as typed, with '/'
    // added.
    const struct {
        QString open;
        QString result;
    } cases[] = {
        {"/no-such-volume/out", "/no-such-volume/out/"},
        {"/no-such-volume/out//", "/no-such-volume/out/"},
        {"relative/out", "relative/out/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open.toStdString());
        const auto dialog = Open(c.open);
        EXPECT_EQ(Tree(*dialog).currentItem(), nullptr);
        EXPECT_TRUE(Tree(*dialog).selectedItems().isEmpty());
        // "" names the temporary folder's volume item, which stays unread because the path lies
        // outside it.
        EXPECT_EQ(Item(*dialog, "")->childCount(), 0);
        EXPECT_EQ(ChooseWithOk(*dialog), c.result);
    }
}

struct ModalCase {
    const char* name;
    // Ends the shown chooser as a user does.
    void (*end)(FolderChooser& dialog);
    QDialog::DialogCode returned;
    bool takesSelection;
};

void PrintTo(const ModalCase& c, std::ostream* os)
{
    *os << c.name;
}

class FolderChooserModalTest : public FolderChooserTest, public ::testing::WithParamInterface<ModalCase> {};

// The user picks another folder, then ends the modal chooser.
TEST_P(FolderChooserModalTest, ResultOfTheModalRun)
{
    const QString opening = Path("a/b");
    // Run modally through exec(); the zero-delay timer fires inside exec's own event loop.
    FolderChooser dialog([this] { return QList<MountedVolume>{{m_dir.path(), VOLUME_FIXED}}; });
    dialog.SetPath(opening);
    bool stillOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        // Waits until the chooser is shown and its walk to "a/b" has finished before clicking "z".
        if (QTest::qWaitFor([&] { return dialog.isVisible() && !dialog.Listing(); }, 5000)) {
            ClickItem(Tree(dialog), Item(dialog, "z"));
            GetParam().end(dialog);
        }
        // Never leave the test hanging in the modal loop.
        stillOpen = dialog.isVisible();
        if (stillOpen)
            dialog.done(QDialog::Rejected);
    });
    EXPECT_EQ(dialog.exec(), GetParam().returned);
    EXPECT_FALSE(stillOpen);
    // Cancel and Escape keep the opening path exactly as it was set, even after "z" was clicked;
    // OK and Enter give Path("z/").
    EXPECT_EQ(dialog.GetPath(), GetParam().takesSelection ? Path("z/") : opening);
}

const ModalCase MODAL_CASES[] = {
    {"Ok", [](FolderChooser& d) { QTest::mouseClick(&Button(d, "OK"), Qt::LeftButton); }, QDialog::Accepted, true},
    {"Cancel", [](FolderChooser& d) { QTest::mouseClick(&Button(d, "Cancel"), Qt::LeftButton); },
     QDialog::Rejected, false},
    {"Escape", [](FolderChooser& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected, false},
    {"Enter", [](FolderChooser& d) { QTest::keyClick(&d, Qt::Key_Return); }, QDialog::Accepted, true},
};

INSTANTIATE_TEST_SUITE_P(Endings, FolderChooserModalTest, ::testing::ValuesIn(MODAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Black face around the default-coloured tree; the buttons' texts in the
// skin's yellowish grey.
TEST_F(FolderChooserTest, LooksLikeTheSkin)
{
    const auto dialog = Open(m_dir.path());
    // A fixed 368 by 370 window with no title bar.
    EXPECT_EQ(dialog->size(), QSize(368, 370));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowTitleHint);
    // A 14-pixel margin on each side: 14 + 340 + 14 = 368. Cancel ends at 354, which is 14 from
    // the right edge, and the buttons end at y 356, 14 above the bottom.
    EXPECT_EQ(Tree(*dialog).geometry(), QRect(14, 14, 340, 300));
    EXPECT_EQ(Button(*dialog, "OK").geometry(), QRect(142, 328, 100, 28));
    EXPECT_EQ(Button(*dialog, "Cancel").geometry(), QRect(254, 328, 100, 28));

    const QImage face = dialog->grab().toImage();
    // Points in the margins, at the top-left corner, to the right between the tree and the
    // buttons, and below the buttons, must all be black.
    for (const QPoint at : {QPoint(2, 2), QPoint(360, 320), QPoint(200, 362)})
        EXPECT_EQ(face.pixelColor(at), QColor(0, 0, 0)) << at.x() << "," << at.y();
    // Inside the tree, the colour must be the tree's own palette base.
    EXPECT_EQ(face.pixelColor(100, 100), Tree(*dialog).palette().color(QPalette::Base));

    for (const char* text : {"OK", "Cancel"}) {
        const QImage button = Button(*dialog, text).grab().toImage();
        bool textColourFound = false;
        // Scans every pixel until one has exactly the text colour, since antialiasing leaves other
        // shades at the edges of the letters.
        for (int y = 0; y < button.height() && !textColourFound; ++y) {
            for (int x = 0; x < button.width() && !textColourFound; ++x)
                textColourFound = button.pixelColor(x, y) == QColor(200, 200, 100);
        }
        EXPECT_TRUE(textColourFound) << text;
    }
}

}  // namespace
