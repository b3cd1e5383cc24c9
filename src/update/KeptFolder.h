#pragma once

#include <QDateTime>
#include <QString>

#include <QFile>

#include <memory>

// A new file in the kept folder under a name of its own, removed with the
// object unless it was kept. (Not a QTemporaryFile: on Linux that is an
// O_TMPFILE whose write descriptor stays open, and a program still open for
// writing cannot be run.)
class PendingFile {
public:
    explicit PendingFile(const QString& path) : m_file(path) {}
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    QFile& File() { return m_file; }
    QString FileName() const { return m_file.fileName(); }
    // Renames it to path; it is no longer removed.
    bool RenameTo(const QString& path);

private:
    QFile m_file;
    bool m_kept = false;
};

// The folder where the program keeps its own yt-dlp and deno: only the user
// may read, write or enter it, whatever the umask. A new copy is written to
// a temporary file inside it and renamed over the old one, which stays as
// NAME.previous until the new one has run once.
class KeptFolder {
public:
    explicit KeptFolder(QString path);

    // Creates the folder with its parents and sets it to 0700. Throws
    // UpdateRefused when it cannot.
    void Prepare() const;

    const QString& Path() const { return m_path; }
    QString FilePath(const QString& name) const;
    // The kept program's path when it is an executable file, else empty.
    QString Program(const QString& name) const;

    // An open, empty temporary file in the folder, removed when dropped.
    std::unique_ptr<PendingFile> NewFile(const QString& name) const;

    // Keeps file (in this folder) as name: the current one, if any, becomes
    // name.previous. The file is made executable by the user only. Throws
    // UpdateRefused when a rename fails, leaving the current one in place.
    void Keep(PendingFile& file, const QString& name) const;
    // The new copy has run: its previous one is no longer needed.
    void DropPrevious(const QString& name) const;

private:
    QString m_path;
};

// The time of the last check, kept in a file of the state folder, so that
// the release server is asked at most once a day.
class CheckDiary {
public:
    explicit CheckDiary(QString stateFolder);

    // Due when no check is on record, or the last one is a day old or in the
    // future (a clock set back).
    bool Due(const QDateTime& now) const;
    // Throws UpdateRefused when it cannot be written.
    void Record(const QDateTime& now) const;

private:
    QString m_file;
};
