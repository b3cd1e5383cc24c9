#pragma once

#include <QByteArray>
#include <QString>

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

private:
    QString m_path;
    int m_fd = -1;
};

// Deletes a file by path; a missing file is fine.
void RemoveFile(const QString& path);
