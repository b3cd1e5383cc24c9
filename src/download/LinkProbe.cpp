// A web address that no site and no file extension explains: the answer
// itself tells whether it is a video.
#include "download/DirectLink.h"
#include "download/DownloadJob.h"
#include "download/MediaSignature.h"
#include "platform/Errors.h"

namespace {

enum class Verdict { Undecided, Video, NotVideo };

// What the answer's head alone tells; Undecided when the first bytes must.
Verdict JudgeHead(const HttpAnswer& head)
{
    if (head.IsError())
        return Verdict::NotVideo;
    if (IsVideoType(head.contentType))
        return Verdict::Video;
    return IsUntypedData(head.contentType) ? Verdict::Undecided : Verdict::NotVideo;
}

}  // namespace

bool DownloadJob::SiteTookTheAddress() const
{
    // Every site that recognises its address fetches its page first.
    return m_findings.pageAnswer.status != 0;
}

void DownloadJob::ProbeLink()
{
    if (m_findings.found || SiteTookTheAddress() || !IsWebAddress(m_findings.url))
        return;

    Verdict verdict = Verdict::Undecided;
    HttpAnswer head;
    // The first bytes while they decide; a video's body goes to the stream.
    QByteArray first;
    const auto takeVideo = [&] {
        verdict = Verdict::Video;
        m_findings.fileName = DispositionName(head.contentDisposition);
        if (m_findings.fileName.isEmpty())
            m_findings.fileName = LinkName(m_findings.url);
        MakeFileName();
        m_findings.videoUrl = m_findings.url;
        m_findings.origin = InputOrigin::Other;
        BeginStream();
        WriteStream(first.constData(), static_cast<std::size_t>(first.size()));
        first.clear();
    };
    const auto checkHead = [&](const HttpAnswer& answer) {
        head = answer;
        switch (JudgeHead(head)) {
        case Verdict::Video:
            takeVideo();
            return true;
        case Verdict::NotVideo:
            verdict = Verdict::NotVideo;
            return false;
        case Verdict::Undecided:
            break;
        }
        // The first bytes decide.
        return true;
    };
    const auto sink = [&](const char* data, std::size_t size) {
        if (verdict == Verdict::Video) {
            WriteStream(data, size);
            return true;
        }
        first.append(data, static_cast<qsizetype>(size));
        if (first.size() < kSignatureBytes)
            return true;
        if (!HasMediaSignature(first)) {
            verdict = Verdict::NotVideo;
            return false;
        }
        takeVideo();
        return true;
    };

    HttpAnswer answer;
    try {
        answer = Get(HttpSession::Request{m_findings.url, {}, checkHead}, sink);
    } catch (const InternetError& e) {
        // Nothing was asked of the network before: an address that cannot
        // be reached still goes to the search, with a word on why.
        if (verdict == Verdict::Video || Aborted())
            throw;
        m_outcomeText = QStringLiteral("could not ask for the address: ") + QString::fromStdString(e.what());
        return;
    }
    // A body shorter than the signature window, or none at all.
    if (verdict == Verdict::Undecided) {
        head = answer;
        const Verdict byHead = JudgeHead(head);
        if (byHead == Verdict::Video || (byHead == Verdict::Undecided && HasMediaSignature(first)))
            takeVideo();
    }
    if (verdict != Verdict::Video) {
        // The search notes an error answer.
        m_findings.pageAnswer = answer;
        return;
    }
    EndStream(answer);
    m_inputReady = true;
    m_findings.found = true;
}
