#pragma once

#include "convert/ConvertToAvi.h"
#include "extractor/PageVideo.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One video of the window's queue, as it is written down.
struct QueuedVideo {
    QString address;
    QString folder;
    ConvertProfile profile = ConvertProfile::Player;
    // A page's listed video; position 0: the address itself.
    PageEntry item;
};

// The queue as read back at start.
struct KeptQueue {
    QList<QueuedVideo> videos;
    // Why a queue was dropped (unreadable, too old); empty otherwise.
    QString note;
};

// Writes the queue (the running video first) under the state folder as
// "queue.json", so that a close or a crash at any instant leaves the old
// list or the new one; an empty queue removes the file. Throws FileError.
void SaveQueue(const QString& stateFolder, const QList<QueuedVideo>& videos);
// What was written; nothing, with a note, when it cannot be read or is
// older than the kept days.
KeptQueue LoadQueue(const QString& stateFolder, const QDateTime& now);
