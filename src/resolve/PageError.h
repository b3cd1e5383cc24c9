#pragma once

#include <QString>

#include <stdexcept>
#include <utility>

// yt-dlp could not read a page: its reason, and a note on its age.
class PageError : public std::runtime_error {
public:
    PageError(const QString& reason, QString note)
        : std::runtime_error(reason.toStdString()), m_note(std::move(note))
    {
    }
    const QString& Note() const { return m_note; }

private:
    QString m_note;
};
