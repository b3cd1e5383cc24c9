/*
 * Fetches a page's plain streams into files a later run can go on from: each stream is kept under
 * its format id and role, resumes from what its kept file recorded, is sent the page's headers
 * without Accept-Encoding, and may renew its address through fresh. A picture and sound pair runs
 * on two threads over two sessions that share the job's stop flag; the first failure aborts the
 * other side and is rethrown once both have ended.
 */
#include "download/PlainFormats.h"

#include "download/KeptStreamFile.h"
#include "download/StreamCheck.h"
#include "fetch/StreamTransfer.h"
#include "platform/HttpSession.h"
#include "platform/TempFile.h"

#include <exception>
#include <mutex>
#include <thread>

namespace {

const QString kVideoStream = QStringLiteral("the video stream");

}  // namespace

QString KeptSource(const PageFormat& format)
{
    // A page's addresses change from one answer to the next; its format ids do not.
    return QStringLiteral("format ") + format.formatId;
}

QString KeptRole(const PageFormat& format)
{
    return format.hasVideo ? QStringLiteral("picture") : QStringLiteral("sound");
}

QList<QByteArray> StreamHeaders(const QList<QByteArray>& pageHeaders)
{
    QList<QByteArray> headers;
    for (const QByteArray& header : pageHeaders) {
        // Compared lower-cased, so the header is dropped whatever its case.
        if (!header.toLower().startsWith("accept-encoding:"))
            headers << header;
    }
    return headers;
}

StreamTransfer::Renewal RenewalFor(const FreshFormat& fresh, const PageFormat& format)
{
    if (!fresh)
        return {};
    // The lambda holds its own copies of fresh and format, so it can run after this call returns;
    // a size of 0 or less is passed on as -1.
    return [fresh, format]() -> std::optional<StreamTransfer::Renewed> {
        const std::optional<PageFormat> got = fresh(format);
        if (!got)
            return std::nullopt;
        return StreamTransfer::Renewed{got->address, StreamHeaders(got->headers),
                                       got->fileSize > 0 ? got->fileSize : -1};
    };
}

QString FetchPlainFormat(HttpSession& session, const PlainFilesPlace& where, const PageFormat& format,
                         const std::function<void(quint64)>& onDisk, const FreshFormat& fresh)
{
    KeptStreamFile file(where.kept, KeptRole(format), KeptSource(format), where.folder);
    quint64 written = 0;
    // After each write, the job hears the byte count and the kept file gets the transfer's point
    // to record when due.
    StreamTransfer transfer(session, kStreamChunk, [&](quint64 bytes) {
        written = bytes;
        onDisk(bytes);
        file.OnDisk(transfer.Point());
    });
    transfer.SetPieceBytes(format.chunkSize);
    transfer.SetRenewal(RenewalFor(fresh, format));
    transfer.ResumeFrom(file.Resumed());
    // Seeded with the kept bytes, so the length check and the job's figure count what earlier runs
    // kept.
    written = file.Resumed().bytes;
    if (written > 0)
        onDisk(written);
    const QString subject = format.hasVideo ? kVideoStream : QStringLiteral("the sound stream");
    const HttpAnswer answer = transfer.Run(file.File(), format.address, subject, StreamHeaders(format.headers));
    // Closed before the check, so the file's last point is recorded even when the stream is then
    // judged an error or too short.
    file.Close();
    CheckStream(answer, written, kMinStreamBytes, subject);
    return file.Path();
}

QStringList FetchPlainPair(HttpSession& session, const PlainFilesPlace& folder, const PageFormat& picture,
                           const PageFormat& sound, const std::atomic<bool>& stop,
                           const std::function<void(quint64)>& onBoth, const FreshFormat& fresh)
{
    std::atomic<quint64> pictureBytes{0};
    std::atomic<quint64> soundBytes{0};
    // May run on both threads at once; each side's count is read atomically and the two are
    // summed.
    const auto figure = [&] { onBoth(pictureBytes.load() + soundBytes.load()); };
    // Each file over a connection of its own, stopped with the job, so that
    // either one's failure ends the other at once instead of after all its
    // bytes.
    HttpSession pictureSession(QString::fromUtf8(session.UserAgent()), stop);
    HttpSession soundSession(QString::fromUtf8(session.UserAgent()), stop);
    for (HttpSession* each : {&pictureSession, &soundSession}) {
        each->SetRetryPolicy(session.Retries());
        each->SetStallRule(session.Stall());
    }
    // The fault that ended the pair first; the other one's is only the abort.
    std::mutex mutex;
    std::exception_ptr fault;
    const auto fetch = [&](HttpSession& own, HttpSession& other, const PageFormat& format,
                           std::atomic<quint64>& bytes) -> QString {
        try {
            return FetchPlainFormat(own, folder, format, [&](quint64 onDisk) {
                bytes = onDisk;
                figure();
            }, fresh);
        } catch (...) {
            const std::lock_guard lock(mutex);
            // Only the first fault is kept and later rethrown; a fault caught after it, such as
            // one caused by the abort, is dropped.
            if (!fault)
                fault = std::current_exception();
            other.Abort();
        }
        return {};
    };
    QString soundPath;
    std::thread soundThread([&] { soundPath = fetch(soundSession, pictureSession, sound, soundBytes); });
    const QString picturePath = fetch(pictureSession, soundSession, picture, pictureBytes);
    // Joined before rethrowing, so the sound thread never outlives the locals it captures by
    // reference.
    soundThread.join();
    if (fault)
        std::rethrow_exception(fault);
    return {picturePath, soundPath};
}
