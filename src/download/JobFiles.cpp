#include "download/JobFiles.h"

#include "platform/Errors.h"

#include <QDir>

JobFiles::~JobFiles()
{
    if (!m_kept)
        Discard();
}

TempFile& JobFiles::NewStream()
{
    m_stream = std::make_unique<TempFile>(QStringLiteral("tj"));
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
        auto folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tj-XXXXXX")));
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
    m_kept = false;
}

QString JobFiles::Keep()
{
    m_kept = true;
    if (m_folder) {
        m_folder->setAutoRemove(false);
        return m_folder->path();
    }
    return m_streamPath;
}
