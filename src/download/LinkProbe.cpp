// A web address that no site and no file extension explains: the answer
// itself tells whether it is a video.
#include "download/LinkProbe.h"

#include "inputs/MediaSignature.h"
#include "inputs/PageNote.h"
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

ProbeResult ProbeLink(HttpSession& session, const QString& url,
                      const std::function<void(const HttpAnswer& head)>& onVideo,
                      const std::function<void(const char* data, std::size_t size)>& write)
{
    Verdict verdict = Verdict::Undecided;
    HttpAnswer head;
    // The first bytes while they decide; a video's body goes to the writer.
    QByteArray first;
    const auto takeVideo = [&] {
        verdict = Verdict::Video;
        onVideo(head);
        if (!first.isEmpty())
            write(first.constData(), static_cast<std::size_t>(first.size()));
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
            write(data, size);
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

    ProbeResult result;
    try {
        result.answer = session.Get(HttpSession::Request{url, {}, checkHead}, sink);
    } catch (const InternetError& e) {
        // Nothing was asked of the network before: an address that cannot
        // be reached still goes to the search, with a word on why.
        if (verdict == Verdict::Video || session.Aborted())
            throw;
        result.note = QStringLiteral("could not ask for the address: ") + QString::fromStdString(e.what());
        return result;
    }
    // A body shorter than the signature window, or none at all.
    if (verdict == Verdict::Undecided) {
        head = result.answer;
        const Verdict byHead = JudgeHead(head);
        if (byHead == Verdict::Video || (byHead == Verdict::Undecided && HasMediaSignature(first)))
            takeVideo();
    }
    result.video = verdict == Verdict::Video;
    if (!result.video)
        result.note = PageNote(result.answer);
    return result;
}
