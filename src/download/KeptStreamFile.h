#pragma once

#include "fetch/ResumePoint.h"
#include "keep/KeptRecord.h"
#include "platform/TempFile.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class KeptJob;

// A stream's file that a later run can go on from. In a kept job's folder
// it starts with what an earlier run kept of the same source, and its
// record follows its bytes: synced first, then recorded, a few times a
// second at most. Without a kept job it is a plain temporary file.
class KeptStreamFile {
public:
    // kept: null for a temporary file in folder (empty: the temporary-files
    // folder). Throws FileError.
    KeptStreamFile(KeptJob* kept, const QString& role, const QString& source, const QString& folder = {});
    // Records where the stream stands, when it is kept.
    ~KeptStreamFile();
    KeptStreamFile(const KeptStreamFile&) = delete;
    KeptStreamFile& operator=(const KeptStreamFile&) = delete;

    TempFile& File() { return *m_file; }
    const QString& Path() const { return m_file->Path(); }
    // What an earlier run left: the transfer resumes from it when its
    // bytes are not 0.
    const ResumePoint& Resumed() const { return m_kept.point; }
    // The AVI's name the earlier answer gave; empty when none.
    const QString& KeptName() const { return m_kept.name; }
    void SetName(const QString& name) { m_kept.name = name; }

    // The transfer's point after a write; recorded when due. Throws
    // FileError.
    void OnDisk(const ResumePoint& point);
    // Closes the file and records its last point. Throws FileError.
    void Close();

private:
    void Record(const ResumePoint& point);

    KeptJob* m_job;
    KeptStream m_kept;
    std::unique_ptr<TempFile> m_file;
    ResumePoint m_last;
    QElapsedTimer m_sinceRecord;
    bool m_closed = false;
};
