/*
 * Sets TMPDIR for the object's lifetime, then restores the earlier value on destruction, or
 * removes the variable when there was none.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

// Points TMPDIR at a folder for the lifetime of the object.
class TempDirEnvironment {
public:
    explicit TempDirEnvironment(const QString& dir)
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        ::setenv("TMPDIR", QFile::encodeName(dir).constData(), 1);
    }
    ~TempDirEnvironment()
    {
        // m_old stays null only when getenv found no TMPDIR. Copying is deleted so that just one
        // object restores it.
        if (m_old.isNull())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_old.constData(), 1);
    }
    TempDirEnvironment(const TempDirEnvironment&) = delete;
    TempDirEnvironment& operator=(const TempDirEnvironment&) = delete;

private:
    QByteArray m_old;
};
