#pragma once

#include "platform/MountedVolumes.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include <functional>

// The modal folder chooser: a tree of the machine's volumes and folders,
// filled lazily, opened on the path given to SetPath.
class FolderChooser : public QDialog {
    Q_OBJECT
public:
    // Where the top-level items come from; the mount table unless a caller
    // (a test) brings its own.
    using VolumeLister = std::function<QList<MountedVolume>()>;

    explicit FolderChooser(QWidget* parent = nullptr);
    explicit FolderChooser(VolumeLister listVolumes, QWidget* parent = nullptr);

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

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceControls();
    void OnInitDialog();
    void InsertVolumes();
    void WalkToPath();
    QTreeWidgetItem* DeepestVolumeOf(const QString& path) const;
    static QTreeWidgetItem* FindChild(const QTreeWidgetItem* parent, const QString& text);

    QTreeWidgetItem* InsertFolderItem(QTreeWidgetItem* parent, const QString& text, int image,
                                      int selectedImage = -1);
    bool AddSubFolders(const QString& path, QTreeWidgetItem* parent);
    QString GetItemPath(const QTreeWidgetItem* item) const;
    void OnItemExpanding(QTreeWidgetItem* item);

    VolumeLister m_listVolumes;
    QString m_path;
    bool m_initialised = false;
    QList<QPixmap> m_imageList;
    QTreeWidget m_tree{this};
    QPushButton m_ok{QStringLiteral("OK"), this};
    QPushButton m_cancel{QStringLiteral("Cancel"), this};
};
