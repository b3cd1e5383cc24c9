#include "download/PlainFormats.h"

#include "download/KeptStreamFile.h"
#include "download/StreamCheck.h"
#include "fetch/StreamTransfer.h"
#include "platform/HttpSession.h"
#include "platform/TempFile.h"

#include <exception>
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
        if (!header.toLower().startsWith("accept-encoding:"))
            headers << header;
    }
    return headers;
}

StreamTransfer::Renewal RenewalFor(const FreshFormat& fresh, const PageFormat& format)
{
    if (!fresh)
        return {};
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
    StreamTransfer transfer(session, kStreamChunk, [&](quint64 bytes) {
        written = bytes;
        onDisk(bytes);
        file.OnDisk(transfer.Point());
    });
    transfer.SetPieceBytes(format.chunkSize);
    transfer.SetRenewal(RenewalFor(fresh, format));
    transfer.ResumeFrom(file.Resumed());
    written = file.Resumed().bytes;
    if (written > 0)
        onDisk(written);
    const QString subject = format.hasVideo ? kVideoStream : QStringLiteral("the sound stream");
    const HttpAnswer answer = transfer.Run(file.File(), format.address, subject, StreamHeaders(format.headers));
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
    const auto figure = [&] { onBoth(pictureBytes.load() + soundBytes.load()); };
    // The sound over a connection of its own, stopped with the job.
    HttpSession soundSession(QString::fromUtf8(session.UserAgent()), stop);
    soundSession.SetRetryPolicy(session.Retries());
    soundSession.SetStallRule(session.Stall());
    QString soundPath;
    std::exception_ptr soundFault;
    std::thread soundThread([&] {
        try {
            soundPath = FetchPlainFormat(soundSession, folder, sound, [&](quint64 onDisk) {
                soundBytes = onDisk;
                figure();
            }, fresh);
        } catch (...) {
            soundFault = std::current_exception();
        }
    });
    QString picturePath;
    std::exception_ptr pictureFault;
    try {
        picturePath = FetchPlainFormat(session, folder, picture, [&](quint64 onDisk) {
            pictureBytes = onDisk;
            figure();
        }, fresh);
    } catch (...) {
        pictureFault = std::current_exception();
    }
    soundThread.join();
    if (pictureFault)
        std::rethrow_exception(pictureFault);
    if (soundFault)
        std::rethrow_exception(soundFault);
    return {picturePath, soundPath};
}
