#include "download/JobFiles.h"

#include "keep/KeptJob.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>

JobFiles::~JobFiles()
{
    if (!m_kept)
        Discard();
}

KeptStreamFile& JobFiles::NewStream(const QString& source)
{
    m_stream = std::make_unique<KeptStreamFile>(m_keptJob, QStringLiteral("stream"), source);
    m_streamPath = m_stream->Path();
    return *m_stream;
}

void JobFiles::CloseStream()
{
    if (!m_stream)
        return;
    m_stream->Close();
    m_stream.reset();
}

QString JobFiles::Folder()
{
    if (!m_folder) {
        const QString under = m_keptJob ? m_keptJob->Folder() : QDir::tempPath();
        auto folder = std::make_unique<QTemporaryDir>(QDir(under).filePath(QStringLiteral("tj-XXXXXX")));
        if (!folder->isValid())
            throw FileError("cannot create a temporary folder: " + folder->errorString().toStdString());
        m_folder = std::move(folder);
    }
    return m_folder->path();
}

void JobFiles::Discard()
{
    m_stream.reset();
    RemoveFile(m_streamPath);
    m_streamPath.clear();
    if (m_folder)
        m_folder->remove();
    m_folder.reset();
    if (m_keptJob)
        m_keptJob->Drop();
    m_kept = false;
}

QString JobFiles::Keep()
{
    m_kept = true;
    if (m_keptJob && !m_streamPath.isEmpty() && !m_folder) {
        // The user is told where it is: the temporary-files folder, as for
        // any stream, not a kept job's that expires.
        m_stream.reset();
        QString moved;
        {
            const TempFile reserved(QStringLiteral("tj"));
            moved = reserved.Path();
        }
        if (QFile::remove(moved) && QFile::rename(m_streamPath, moved)) {
            m_streamPath = moved;
            m_keptJob->Drop();
        }
    }
    if (m_folder) {
        m_folder->setAutoRemove(false);
        return m_folder->path();
    }
    return m_streamPath;
}

void JobFiles::Suspend()
{
    // The stream records where it stands as it closes.
    m_stream.reset();
    if (!m_keptJob) {
        Discard();
        return;
    }
    // Only what is in the kept job's folder is continued: its streams and
    // yt-dlp's pieces; a folder of plain files made here goes.
    if (m_folder)
        m_folder->remove();
    m_folder.reset();
    m_kept = true;
}
