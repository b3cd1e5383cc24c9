#pragma once

#include "download/KeptStreamFile.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class KeptJob;

// Every file of one job's input: one stream file, or a folder of the job's
// own for a video fetched as several files or by yt-dlp. When the job keeps
// its input for a later run, they are in the kept job's folder; else the
// stream is in the temporary-files folder. One rule removes them all, one
// keeps them.
class JobFiles {
public:
    JobFiles() = default;
    // Removes whatever was not kept.
    ~JobFiles();
    JobFiles(const JobFiles&) = delete;
    JobFiles& operator=(const JobFiles&) = delete;

    // Streams and the folder go into the kept job's folder from now on.
    void KeepIn(KeptJob* kept) { m_keptJob = kept; }
    KeptJob* Kept() const { return m_keptJob; }

    // A new stream file from source (its address), open for writing, going
    // on from what an earlier run kept of it; the job has one at a time.
    // Throws FileError.
    KeptStreamFile& NewStream(const QString& source);
    // Closes the stream file; it stays until Discard.
    void CloseStream();
    // The stream file's path; empty when there is none.
    const QString& StreamPath() const { return m_streamPath; }
    // The job's own folder, made at the first call. Throws FileError.
    QString Folder();

    // Removes everything, even what was marked to be kept.
    void Discard();
    // Keeps everything on disk and returns where: the stream file (moved
    // to the temporary-files folder), or the folder when the input came in
    // several files.
    QString Keep();
    // Keeps what the kept job holds, for a later run; anything else goes.
    void Suspend();

private:
    KeptJob* m_keptJob = nullptr;
    std::unique_ptr<KeptStreamFile> m_stream;
    // The stream's path, kept after it is closed until it is removed.
    QString m_streamPath;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_kept = false;
};
