#pragma once

#include "convert/ffmpeg/Status.h"

#include <QByteArray>

namespace convert {

// A new hidden file (".tj" and six letters) in the folder of an output, so
// that renaming it over the output stays in one file system and a failed
// write never leaves a truncated output or replaces an earlier one. Dropped
// before Commit(), the file is removed.
class HiddenTempFile {
public:
    HiddenTempFile() = default;
    ~HiddenTempFile();
    HiddenTempFile(const HiddenTempFile&) = delete;
    HiddenTempFile& operator=(const HiddenTempFile&) = delete;

    // Creates the empty file beside outputPath; step names a failure.
    Status Create(const QByteArray& outputPath, const QString& step);
    const QByteArray& Path() const { return m_tempPath; }
    // Renames the file over the output given to Create().
    Status Commit(const QString& step);

private:
    QByteArray m_outputPath;
    QByteArray m_tempPath;
    bool m_committed = false;
};

// The text of an errno value.
Failure ErrnoFailure(const QString& step, int error);

} // namespace convert
