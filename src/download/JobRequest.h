#pragma once

#include "extractor/PageVideo.h"

#include <QString>
#include <QStringList>

#include <utility>

// What one job is asked to do.
struct JobRequest {
    JobRequest(QString address, QString folder, QStringList writtenBefore = {}, PageEntry item = {})
        : address(std::move(address)), folder(std::move(folder)), writtenBefore(std::move(writtenBefore)),
          item(std::move(item))
    {
    }

    // The address, path or text as the user gave it.
    QString address;
    // Where the AVI goes.
    QString folder;
    // AVI files that earlier jobs of the same run wrote: a name among them
    // gets " (2)", " (3)"... rather than replacing one.
    QStringList writtenBefore;
    // One video of the page at address, which an earlier job found among
    // several; position 0: the address as typed.
    PageEntry item;

    // What the user knows it by: the video's title, else the address.
    const QString& Name() const { return item.position > 0 ? item.title : address; }
};
