#pragma once

#include "platform/TempFile.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Every temporary file of one job: one stream file in the temporary-files
// folder, or a folder of the job's own for a video fetched as several files
// or by yt-dlp. One rule removes them all, one keeps them.
class JobFiles {
public:
    JobFiles() = default;
    // Removes whatever was not kept.
    ~JobFiles();
    JobFiles(const JobFiles&) = delete;
    JobFiles& operator=(const JobFiles&) = delete;

    // A new stream file, open for writing; the job has one at a time.
    // Throws FileError.
    TempFile& NewStream();
    // Closes the stream file; it stays until Discard.
    void CloseStream();
    // The stream file's path; empty when there is none.
    const QString& StreamPath() const { return m_streamPath; }
    // The job's own folder, made at the first call. Throws FileError.
    QString Folder();

    // Removes everything, even what was marked to be kept.
    void Discard();
    // Keeps everything on disk and returns where: the stream file, or the
    // folder when the input came in several files.
    QString Keep();

private:
    std::unique_ptr<TempFile> m_stream;
    // The stream's path, kept after it is closed until it is removed.
    QString m_streamPath;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_kept = false;
};
