#pragma once

#include <QDialog>
#include <QString>

// The modal folder chooser: a tree of the machine's volumes and folders,
// filled lazily, opened on the path given to SetPath.
class CDlgSelDir : public QDialog {
    Q_OBJECT
public:
    explicit CDlgSelDir(QWidget* parent = nullptr);

    // The folder to open on; also the result until the user picks another.
    void SetPath(const QString& path);
    // The chosen folder, ending with exactly one "/".
    QString GetPath() const;
    // Runs the chooser; 1 (OK) or 2 (Cancel).
    int DoModal();

private:
    QString m_path;
};
