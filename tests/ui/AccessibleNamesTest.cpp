// The windows as a screen reader reads them, through QAccessible: every
// control that takes the keyboard has a name, and the image buttons say
// their tooltips as descriptions.
#include "platform/MountedVolumes.h"
#include "ui/DialogTest.h"
#include "ui/FolderChooser.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTemporaryDir>

#include <vector>

namespace {

struct Control {
    QWidget* widget;
    QAccessibleInterface* face;
};

// The controls below `node` that take the keyboard focus, widgets only (a
// tree's cells are named by their text).
void FocusableControls(QAccessibleInterface* node, std::vector<Control>& found)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        if (!widget)
            continue;
        const QAccessible::State state = child->state();
        if (state.focusable && !state.invisible)
            found.push_back({widget, child});
        FocusableControls(child, found);
    }
}

// The focusable controls of `window` with no accessible name, by class and
// object name.
std::vector<Control> Controls(QWidget& window)
{
    std::vector<Control> found;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    EXPECT_NE(root, nullptr);
    if (root)
        FocusableControls(root, found);
    return found;
}

QStringList Nameless(const std::vector<Control>& controls)
{
    QStringList nameless;
    for (const Control& control : controls) {
        if (control.face->text(QAccessible::Name).trimmed().isEmpty())
            nameless << QString::fromLatin1(control.widget->metaObject()->className()) + QLatin1Char(' ') +
                            control.widget->objectName();
    }
    return nameless;
}

QString NameOf(QWidget& widget)
{
    return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Name);
}

class AccessibleNamesTest : public DialogTest {};

TEST_F(AccessibleNamesTest, MainWindowHasNoNamelessControl)
{
    ShowDialog();
    const std::vector<Control> controls = Controls(*dlg);
    // Four image buttons, two edit boxes and the log: a control that no
    // longer takes the focus would also drop out of the check below.
    EXPECT_EQ(controls.size(), 7u);
    EXPECT_EQ(Nameless(controls), QStringList());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.get())->text(QAccessible::Name), dlg->windowTitle());

    // The edit boxes are read with their labels' words.
    EXPECT_EQ(NameOf(LinkBox(*dlg)), LinkLabel(*dlg).text());
    EXPECT_EQ(NameOf(FolderBox(*dlg)), FolderLabel(*dlg).text());
    EXPECT_EQ(LinkLabel(*dlg).buddy(), &LinkBox(*dlg));
    EXPECT_FALSE(NameOf(Log(*dlg)).isEmpty());
    for (SkinButton* button : {&DownloadButton(*dlg), &SelectFolderButton(*dlg), &CloseButton(*dlg),
                               &WebsiteButton(*dlg)}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(face->role(), QAccessible::Button) << button->objectName().toStdString();
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << button->objectName().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
        EXPECT_EQ(face->text(QAccessible::Description), button->toolTip()) << button->objectName().toStdString();
    }
}

TEST_F(AccessibleNamesTest, FolderChooserHasNoNamelessControl)
{
    QTemporaryDir volume;
    FolderChooser chooser([&volume] { return QList<MountedVolume>{{volume.path(), VOLUME_FIXED}}; });
    chooser.SetPath(volume.path());
    chooser.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser.Listing(); }, 10000));
    const std::vector<Control> controls = Controls(chooser);
    // The tree, OK and Cancel.
    EXPECT_EQ(controls.size(), 3u);
    EXPECT_EQ(Nameless(controls), QStringList());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&chooser)->text(QAccessible::Name).isEmpty());
}

}  // namespace
