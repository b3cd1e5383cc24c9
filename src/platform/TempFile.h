#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>

// A new, empty, uniquely named file in the temporary-files folder (TMPDIR
// honoured), open for writing. The file stays on disk after Close(); Remove()
// deletes it.
class TempFile {
public:
    // Throws FileError when the file cannot be created. folder: another
    // folder to make it in (one of the job's own); empty for the
    // temporary-files folder.
    explicit TempFile(const QString& prefix, const QString& folder = {});
    // The file at path, made when missing, holding its first keepBytes and
    // open for writing after them; shorter than that, it is emptied (what
    // it holds is not what was meant to be kept). Throws FileError.
    struct KeepFirst {
        quint64 bytes = 0;
    };
    TempFile(const QString& path, KeepFirst keep);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const QString& Path() const { return m_path; }
    // Writes all bytes or throws FileError.
    void Write(const char* data, std::size_t size);
    // Empties the file; the next write goes to its start. Throws FileError.
    void Truncate();
    // Throws FileError when the data cannot be flushed.
    void Close();
    // The bytes written so far are on the disk, not only in its cache.
    // Throws FileError.
    void Sync();
    // The bytes the file held when it was opened.
    quint64 Kept() const { return m_kept; }

private:
    QString m_path;
    int m_fd = -1;
    quint64 m_kept = 0;
};

// Deletes a file by path; a missing file is fine.
void RemoveFile(const QString& path);
