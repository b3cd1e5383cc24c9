#include "ui/FolderChooser.h"

#include "platform/SubFolders.h"
#include "ui/FolderImages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <thread>
#include <utility>

namespace {

// Dialog units of the chooser's layout, at 2 pixels each.
constexpr int DLU = 2;
constexpr QSize DIALOG_SIZE(184 * DLU, 185 * DLU);
constexpr QRect TREE_RECT(7 * DLU, 7 * DLU, 170 * DLU, 150 * DLU);
constexpr QRect OK_RECT(71 * DLU, 164 * DLU, 50 * DLU, 14 * DLU);
constexpr QRect CANCEL_RECT(127 * DLU, 164 * DLU, 50 * DLU, 14 * DLU);

const QColor FACE_COLOUR(0, 0, 0);
const QColor BUTTON_TEXT_COLOUR(200, 200, 100);

// Set on an item once its folders were read: a level is read once per
// opening, even when it turned out to hold none.
constexpr int FILLED_ROLE = Qt::UserRole;

const QChar SEPARATOR = u'/';

QString WithOneTrailingSeparator(QString path)
{
    while (path.endsWith(SEPARATOR))
        path.chop(1);
    return path + SEPARATOR;
}

}  // namespace

FolderChooser::FolderChooser(QWidget* parent) : FolderChooser(&MountedVolumes, {}, parent) {}

FolderChooser::FolderChooser(VolumeLister listVolumes, FolderLister listFolders, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint),
      m_listVolumes(std::move(listVolumes)),
      m_listFolders(listFolders ? std::move(listFolders) : FolderLister(&ListSubFolders)),
      m_self(std::make_shared<FolderChooser*>(this))
{
    setWindowTitle(QString());
    // The title bar shows nothing; a screen reader still names the dialog.
    setAccessibleName(QStringLiteral("Output folder"));
    PlaceControls();
    connect(&m_tree, &QTreeWidget::itemExpanded, this, &FolderChooser::OnItemExpanding);
    connect(&m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

FolderChooser::~FolderChooser()
{
    *m_self = nullptr;
    if (m_listing > 0)
        QGuiApplication::restoreOverrideCursor();
}

void FolderChooser::SetPath(const QString& path)
{
    m_path = path;
}

QString FolderChooser::GetPath() const
{
    return m_path;
}


bool FolderChooser::GetPathPart(const QString& path, int index, QString& part, QChar separator)
{
    qsizetype position = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype next = position < path.size() ? path.indexOf(separator, position) : -1;
        if (next < 0)
            return false;
        position = next + 1;
    }
    const qsizetype end = position < path.size() ? path.indexOf(separator, position) : -1;
    part = end < 0 ? path.mid(position) : path.mid(position, end - position);
    return true;
}

void FolderChooser::done(int result)
{
    if (result == QDialog::Accepted) {
        const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
        m_path = selected.isEmpty() ? WithOneTrailingSeparator(m_path) : GetItemPath(selected.first());
    }
    QDialog::done(result);
}

void FolderChooser::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void FolderChooser::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), FACE_COLOUR);
}

void FolderChooser::PlaceControls()
{
    setFixedSize(DIALOG_SIZE);

    m_tree.setObjectName(QStringLiteral("folderTree"));
    m_tree.setAccessibleName(QStringLiteral("Folders"));
    m_tree.setGeometry(TREE_RECT);
    m_tree.setColumnCount(1);
    m_tree.setHeaderHidden(true);
    m_tree.setRootIsDecorated(true);
    m_tree.setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree.setSelectionMode(QAbstractItemView::SingleSelection);

    for (QPushButton* button : {&m_ok, &m_cancel}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, FACE_COLOUR);
        palette.setColor(QPalette::ButtonText, BUTTON_TEXT_COLOUR);
        button->setPalette(palette);
    }
    m_ok.setGeometry(OK_RECT);
    m_ok.setDefault(true);
    m_cancel.setGeometry(CANCEL_RECT);

    setTabOrder(&m_ok, &m_cancel);
    setTabOrder(&m_cancel, &m_tree);
}

// Lists the volumes, walks to the opening path, and leaves the keyboard on OK.
void FolderChooser::OnInitDialog()
{
    m_imageList = LoadFolderImages(devicePixelRatioF());
    InsertVolumes();
    WalkToPath();
    m_ok.setFocus();
}

void FolderChooser::InsertVolumes()
{
    for (const MountedVolume& volume : m_listVolumes())
        InsertFolderItem(m_tree.invisibleRootItem(), volume.path, volume.type);
}

// Expands and selects the deepest volume holding the path, then each folder
// named by the path's following parts, each as soon as its level is read. A
// part that names no folder is skipped and the next one is looked for at the
// same level.
void FolderChooser::WalkToPath()
{
    m_walkItem = DeepestVolumeOf(m_path);
    if (!m_walkItem) {
        emit listed();
        return;
    }
    const QString rest = m_path.mid(GetItemPath(m_walkItem).size());
    QString part;
    for (int index = 0; GetPathPart(rest, index, part, SEPARATOR); ++index)
        m_walkParts.append(part);
    m_tree.expandItem(m_walkItem);
    ContinueWalk();
}

void FolderChooser::ContinueWalk()
{
    while (m_walkItem && m_listing == 0) {
        if (m_walkParts.isEmpty()) {
            m_walkItem = nullptr;
            break;
        }
        if (QTreeWidgetItem* match = FindChild(m_walkItem, m_walkParts.takeFirst())) {
            m_walkItem = match;
            m_tree.expandItem(match);
        }
    }
    if (m_listing == 0)
        emit listed();
}

QTreeWidgetItem* FolderChooser::DeepestVolumeOf(const QString& path) const
{
    QTreeWidgetItem* deepest = nullptr;
    if (path.isEmpty())
        return deepest;
    qsizetype deepestLength = -1;
    const QTreeWidgetItem* volumes = m_tree.invisibleRootItem();
    for (int i = 0; i < volumes->childCount(); ++i) {
        QTreeWidgetItem* volume = volumes->child(i);
        const QString prefix = GetItemPath(volume);
        const bool holds = WithOneTrailingSeparator(path).startsWith(prefix);
        if (holds && prefix.size() > deepestLength) {
            deepest = volume;
            deepestLength = prefix.size();
        }
    }
    return deepest;
}

// The child named `text`; on a case-sensitive file system two folders may
// differ only in case, so case is ignored only when no name is equal.
QTreeWidgetItem* FolderChooser::FindChild(const QTreeWidgetItem* parent, const QString& text)
{
    for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0).compare(text, sensitivity) == 0)
                return parent->child(i);
        }
    }
    return nullptr;
}

QTreeWidgetItem* FolderChooser::InsertFolderItem(QTreeWidgetItem* parent, const QString& text, int image,
                                              int selectedImage)
{
    if (selectedImage < 0)
        selectedImage = image;
    QIcon icon;
    icon.addPixmap(m_imageList.value(image), QIcon::Normal);
    icon.addPixmap(m_imageList.value(selectedImage), QIcon::Selected);

    auto* item = new QTreeWidgetItem(parent);  // owned by the parent
    item->setText(0, text);
    item->setToolTip(0, text);  // the whole name where a deep level cuts it short
    item->setIcon(0, icon);
    // Every item looks expandable until its folders are read.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void FolderChooser::ReadSubFolders(QTreeWidgetItem* item)
{
    // The wait cursor while any folder is being read.
    if (m_listing++ == 0)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Detached: a read that never returns must not hold the chooser or the
    // program's exit. Items live as long as the chooser.
    std::thread([self = m_self, list = m_listFolders, path = GetItemPath(item), item] {
        const QStringList names = list(path);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [self, item, names] {
                    if (FolderChooser* chooser = *self)
                        chooser->AddSubFolders(item, names);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void FolderChooser::AddSubFolders(QTreeWidgetItem* parent, const QStringList& names)
{
    for (const QString& name : names)
        InsertFolderItem(parent, name, IMAGE_CLOSED_FOLDER, IMAGE_OPEN_FOLDER);
    if (names.isEmpty())
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    if (--m_listing == 0)
        QGuiApplication::restoreOverrideCursor();
    ContinueWalk();
}

// The item's text after each ancestor's, each followed by one "/"; a volume
// already ending with "/" (the root) gets none added.
QString FolderChooser::GetItemPath(const QTreeWidgetItem* item) const
{
    QString path;
    for (; item && item->parent(); item = item->parent())
        path.prepend(item->text(0) + SEPARATOR);
    return item ? WithOneTrailingSeparator(item->text(0)) + path : path;
}

// Reads an item's folders at its first expansion and selects it; later
// expansions show what was read then.
void FolderChooser::OnItemExpanding(QTreeWidgetItem* item)
{
    if (item->data(0, FILLED_ROLE).toBool())
        return;
    item->setData(0, FILLED_ROLE, true);
    if (m_tree.currentItem() != item || !item->isSelected())
        m_tree.setCurrentItem(item);
    ReadSubFolders(item);
}
