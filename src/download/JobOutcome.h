#pragma once

#include "download/JobStatus.h"
#include "extractor/PageVideo.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// What a finished job hands back, in one value.
struct JobOutcome {
    // The last stage the job reached before it ended.
    JobStage reached = JobStage::Idle;
    JobError error = JobError::None;
    // Why the job failed, in words; empty when it went through.
    QString reason;
    // A remark on a job that went through anyway (a stream that ended
    // early, a page that answered an error before the search).
    QString note;
    // The downloaded stream, kept after a failed conversion.
    QString keptStream;
    // The AVI file's path once the conversion began; empty before.
    QString outputPath;
    // Stream bytes downloaded, and the conversion's progress in tenths of a
    // percent, as they stood at the end.
    quint64 bytes = 0;
    int permille = 0;
    // The maker's search for the address, when nothing recognised it: the
    // window opens it, tamble-get prints it.
    QString searchUrl;
    // The page holds several videos: each becomes a job of its own, and
    // this job fetched nothing.
    QList<PageEntry> videos;
    // The line on the .srt beside the AVI (SubtitleOutcome::Message); empty
    // when subtitles are off or the job failed.
    QString subtitles;

    bool Failed() const { return error != JobError::None; }
    bool Stopped() const { return error == JobError::Stopped; }
    bool Searched() const { return reached == JobStage::Searching; }
    // The reason of a failure, else the note.
    const QString& Remark() const { return Failed() ? reason : note; }
};

// A running job's live figures, as a timer reads them.
struct JobFigures {
    JobStage stage = JobStage::Idle;
    quint64 bytes = 0;
    int permille = 0;
};

Q_DECLARE_METATYPE(JobOutcome)
