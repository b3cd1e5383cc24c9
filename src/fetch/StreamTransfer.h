#pragma once

#include "fetch/ResumePoint.h"
#include "inputs/ProbeVerdict.h"
#include "platform/HttpSession.h"
#include "platform/TempFile.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>

// Downloads a stream into a file, trying again after network faults as the
// session's retry policy says. After a cut it asks for the rest only
// (Range, with If-Range naming the first answer's ETag or Last-Modified) and
// appends it; when the server sends the whole file instead, or answers in a
// way that does not fit, the file starts again from nothing: bytes of two
// different files are never joined.
//
// A format that asks for pieces (SetPieceBytes) is fetched as a run of
// bounded ranges, "Range: bytes=A-B" of at most that many bytes each, from
// the first byte on: some servers (YouTube's) throttle any other request to
// the playing rate. Each piece must answer with the range asked, of the same
// file; a server that sends the whole file instead is read from where the
// file on disk ends when its validators and length show the same file.
//
// An address that expires (see SetRenewal) is exchanged for a fresh one of
// the same file, and the transfer goes on from the bytes on disk.
//
// A link that only its answer explains is judged first: the first answer's
// head and first bytes are held until they tell whether it is a video, and
// only a video gets a file, retries and resumption.
class StreamTransfer {
public:
    // Told the number of bytes in the file after every write, and 0 just
    // before the file is emptied to start again.
    using OnDisk = std::function<void(quint64 bytes)>;
    // Told the head of an answer that proved a video, before its first byte
    // is written: returns the file the stream goes to.
    using OnVideo = std::function<TempFile&(const HttpAnswer& head)>;

    // How a judged transfer ended.
    struct Judged {
        // Video, or why not.
        ProbeVerdict verdict;
        // The final answer; status 0 when none came.
        HttpAnswer answer;
    };

    // A fresh address for the file.
    struct Renewed {
        QString url;
        // Every request sends these instead of the old address's.
        QList<QByteArray> headers;
        // The file's size as the fresh address's source tells it; -1 when
        // it does not.
        qint64 size = -1;
    };
    // Gives a fresh address, or nullopt when there is none; whatever it
    // throws ends the transfer.
    using Renewal = std::function<std::optional<Renewed>()>;
    // Fresh addresses asked for at most, for one file.
    static constexpr int kMostRenewals = 3;

    // Writes reach the file in pieces of at most chunkBytes.
    StreamTransfer(HttpSession& session, std::size_t chunkBytes, OnDisk onDisk);

    // Every request from now on asks at most bytes (> 0), one bounded range
    // after another; 0 (the default): one request for the whole file.
    void SetPieceBytes(qint64 bytes) { m_pieceBytes = std::max<qint64>(bytes, 0); }

    // The file given to Run holds point.bytes of the stream already, from an
    // earlier run: only the rest is asked for, through the same If-Range
    // rule as after a cut (a changed file starts again).
    void ResumeFrom(const ResumePoint& point);
    // Where the stream stands now; safe from the OnDisk callback.
    ResumePoint Point() const { return {m_onDisk, m_validator, m_etag, m_total}; }

    // Asks renewal for a fresh address when the address answers 403 or 410
    // after bytes of the file arrived, or when its expire= time has passed
    // before a request. The bytes on disk stay when the fresh size is the
    // one known, else (or when the fresh address's answer shows another
    // size) the file starts again. After kMostRenewals, a 403 or 410 ends
    // the transfer with an InternetError; an expired address is asked as
    // it is. Without a fresh address the answer stands, as without renewal.
    void SetRenewal(Renewal renewal) { m_renewal = std::move(renewal); }

    // The final answer: a 2xx whose whole body is in the file, or a 3xx/4xx
    // whose body was not written. Throws InternetError when the attempts run
    // out (the reason names the fault and their number) or on abort, and
    // FileError when the file cannot be written. subject names the stream in
    // reasons ("the video stream"). Every request carries headers (each
    // "Name: value") besides its own.
    HttpAnswer Run(TempFile& file, const QString& url, const QString& subject,
                   const QList<QByteArray>& headers = {});

    // As Run, for the file onVideo gives once the first answer proved a
    // video. Any other verdict ends the transfer after that one request,
    // without error; so does a first request that fails before the verdict
    // (Unreachable, the fault in its note), unless aborted. Throws as Run
    // after the verdict, and whatever onVideo throws.
    Judged RunJudged(const QString& url, const QString& subject, const QList<QByteArray>& headers,
                     const OnVideo& onVideo);

private:
    // Attempts until one ends the transfer. made: the first attempt, made
    // already (it throws its fault or returns its answer); empty when every
    // attempt is made here.
    HttpAnswer Retried(const QString& url, const QString& subject, const QList<QByteArray>& headers,
                       std::function<HttpAnswer()> made);
    HttpAnswer Attempt(const QString& url, const QList<QByteArray>& headers);
    // An attempt in pieces: bounded ranges until the file is whole or an
    // answer ends it; and one piece's request.
    HttpAnswer PiecesAttempt(const QString& url, const QList<QByteArray>& headers);
    HttpAnswer PieceRequest(const QString& url, const QList<QByteArray>& headers);
    bool PieceFits(const HttpAnswer& answer) const;
    bool LastPiece(const HttpAnswer& answer) const;
    // A whole-file answer to a piece's request that is the file on disk.
    bool SameFileWhole(const HttpAnswer& answer) const;
    // The first request of a judged transfer.
    HttpAnswer JudgedAttempt(const QString& url, const QList<QByteArray>& headers, const OnVideo& onVideo);
    // Judges the held head and bytes; a video gets its file and the held
    // bytes. Whether the body is still wanted.
    bool Judge(bool whole, const OnVideo& onVideo);
    // Decides, from an answer's status and headers, whether its body goes
    // into the file, and where.
    bool Accept(const HttpAnswer& answer);
    bool AcceptPiece(const HttpAnswer& answer);
    // A 200: the file from its first byte, on disk from nothing.
    bool AcceptWhole(const HttpAnswer& answer);
    bool FitsTheFileOnDisk(const HttpAnswer& answer) const;
    void Write(const char* data, std::size_t size);
    void StartAgain();
    bool Progressed();
    // An address to exchange before it is asked; and the exchange, after an
    // attempt that ended expired or refused: whether to attempt again, at
    // url with headers.
    bool Expiring(const QString& url) const;
    bool Renew(const HttpAnswer& answer, QString& url, QList<QByteArray>& headers, const QString& subject);

    HttpSession& m_session;
    // Null until a judged transfer's verdict.
    TempFile* m_file = nullptr;
    std::size_t m_chunk;
    OnDisk m_onDiskChanged;

    quint64 m_onDisk = 0;
    // The most the file ever held: only bytes beyond it are progress.
    quint64 m_mostOnDisk = 0;
    // What identifies the file on disk for If-Range; empty when the server
    // gave nothing usable, and the rest cannot be asked for.
    QByteArray m_validator;
    QByteArray m_etag;
    // The whole file's length; -1 when unknown.
    qint64 m_total = -1;

    // The current attempt: the first byte asked for (0: the whole file),
    // whether its answer was seen, and whether it did not fit.
    quint64 m_asked = 0;
    bool m_answered = false;
    bool m_misfit = false;
    bool m_startedAgain = false;

    // Pieces: their most bytes (0: none), the last byte the current piece
    // asked for, and the bytes of a whole-file answer already on disk, to
    // be passed over.
    qint64 m_pieceBytes = 0;
    quint64 m_askedLast = 0;
    quint64 m_skip = 0;

    // A judged transfer's first answer: its head and the first bytes held
    // until the verdict.
    HttpAnswer m_head;
    QByteArray m_held;
    ProbeVerdict m_verdict;

    // Fresh addresses: the hook, how many were asked for, whether the
    // attempt stopped before an expired address, whether any byte of the
    // file arrived, and whether the next answer names the file on disk
    // anew (the old validators mean nothing to a fresh address).
    Renewal m_renewal;
    int m_renewals = 0;
    bool m_expired = false;
    bool m_gotBytes = false;
    bool m_renamed = false;
};
