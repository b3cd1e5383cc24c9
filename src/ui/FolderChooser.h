#pragma once

#include "platform/MountedVolumes.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <memory>

// The modal folder chooser: a tree of the machine's volumes and folders,
// filled lazily, opened on the path given to SetPath.
class FolderChooser : public QDialog {
    Q_OBJECT
public:
    // Where the top-level items come from; the mount table unless a caller
    // (a test) brings its own.
    using VolumeLister = std::function<QList<MountedVolume>()>;
    // Reads the folders inside a path; runs on a thread of its own, so a
    // stale network mount cannot freeze the window.
    using FolderLister = std::function<QStringList(const QString& path)>;

    explicit FolderChooser(QWidget* parent = nullptr);
    explicit FolderChooser(VolumeLister listVolumes, FolderLister listFolders = {}, QWidget* parent = nullptr);
    ~FolderChooser() override;

    // Whether a folder is still being read (the tree then grows when it is).
    bool Listing() const { return m_listing > 0; }

    // The folder to open on; also the result until the user picks another.
    void SetPath(const QString& path);
    // The chosen folder, ending with exactly one "/". Read it after OK.
    QString GetPath() const;

    // Part number `index` of `path` in `part`, parts being separated by
    // `separator`: "/home/me/" has the parts "", "home", "me" and "", and an
    // empty path has one empty part. False when there is no such part.
    static bool GetPathPart(const QString& path, int index, QString& part, QChar separator = u'/');

    // Takes the selected folder as the result on OK; Cancel keeps the path
    // the chooser was opened with.
    void done(int result) override;

signals:
    // Every folder asked for was read and the opening walk has gone as far
    // as it can.
    void listed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceControls();
    void OnInitDialog();
    void InsertVolumes();
    void WalkToPath();
    void ContinueWalk();
    QTreeWidgetItem* DeepestVolumeOf(const QString& path) const;
    static QTreeWidgetItem* FindChild(const QTreeWidgetItem* parent, const QString& text);

    QTreeWidgetItem* InsertFolderItem(QTreeWidgetItem* parent, const QString& text, int image,
                                      int selectedImage = -1);
    // Reads the item's folders in the background; AddSubFolders takes them.
    void ReadSubFolders(QTreeWidgetItem* item);
    void AddSubFolders(QTreeWidgetItem* parent, const QStringList& names);
    QString GetItemPath(const QTreeWidgetItem* item) const;
    void OnItemExpanding(QTreeWidgetItem* item);

    VolumeLister m_listVolumes;
    FolderLister m_listFolders;
    // Shared with the reading threads: cleared when the chooser goes, so
    // a folder read after that is dropped.
    std::shared_ptr<FolderChooser*> m_self;
    int m_listing = 0;
    // The opening walk: the item it waits for and the path parts left.
    QTreeWidgetItem* m_walkItem = nullptr;
    QStringList m_walkParts;
    QString m_path;
    bool m_initialised = false;
    QList<QPixmap> m_imageList;
    QTreeWidget m_tree{this};
    QPushButton m_ok{QStringLiteral("OK"), this};
    QPushButton m_cancel{QStringLiteral("Cancel"), this};
};
