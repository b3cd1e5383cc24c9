/*
 * Decides from one HTTP answer whether an address nothing else explained serves a video, trusting
 * the server's type first and sniffing the body's first bytes only for untyped data.
 */
#include "inputs/ProbeVerdict.h"

#include "inputs/PageNote.h"

namespace {

QByteArray MediaType(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return contentType.left(semicolon < 0 ? contentType.size() : semicolon).trimmed().toLower();
}

ProbeVerdict NotVideo(const HttpAnswer& answer)
{
    return {ProbeVerdict::Kind::NotVideo, PageNote(answer)};
}

}  // namespace

ProbeVerdict JudgeAnswer(const HttpAnswer& head, const QByteArray& first, bool whole)
{
    // The order matters: an error page is no video even when it claims a video type.
    if (head.IsError())
        return NotVideo(head);
    if (IsVideoType(head.contentType))
        return {ProbeVerdict::Kind::Video, {}};
    if (!IsUntypedData(head.contentType))
        return NotVideo(head);
    // Untyped data of 150 bytes with more to come gives the default verdict, Undecided with no
    // note.
    if (first.size() < kProbeBytes && !whole)
        return {};
    return SniffContainer(first, whole).media ? ProbeVerdict{ProbeVerdict::Kind::Video, {}} : NotVideo(head);
}

ProbeVerdict UnreachableVerdict(const QString& reason)
{
    return {ProbeVerdict::Kind::Unreachable, QStringLiteral("could not ask for the address: ") + reason};
}

bool IsVideoType(const QByteArray& contentType)
{
    const QByteArray type = MediaType(contentType);
    return type.startsWith("video/") && type.size() > 6;
}

bool IsUntypedData(const QByteArray& contentType)
{
    return MediaType(contentType) == "application/octet-stream";
}
