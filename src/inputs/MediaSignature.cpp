/*
 * Tells media from other data by the Content-Type's media type and by fixed byte signatures at
 * known offsets. Each test goes through At, which fails instead of reading past a short head.
 */
#include "inputs/MediaSignature.h"

#include <QByteArrayView>

#include <array>

namespace {

QByteArray MediaType(const QByteArray& contentType)
{
    // Drops parameters and case: "Video/MP4; codecs=avc1" gives "video/mp4".
    const qsizetype semicolon = contentType.indexOf(';');
    return contentType.left(semicolon < 0 ? contentType.size() : semicolon).trimmed().toLower();
}

bool At(const QByteArray& head, qsizetype offset, QByteArrayView bytes)
{
    return head.size() >= offset + bytes.size() && QByteArrayView(head).sliced(offset, bytes.size()) == bytes;
}

// MPEG transport packets: a sync byte every 188 bytes (192 in Blu-ray's
// form, after a 4-byte time code). One sync byte alone would be any 'G'.
bool IsTransportStream(const QByteArray& head)
{
    for (const auto& [first, size] : {std::pair{0, 188}, std::pair{4, 192}}) {
        // Needs both ends of one packet: at least 189 bytes for the plain form, 197 for the
        // time-coded one.
        if (head.size() > first + size && head[first] == 0x47 && head[first + size] == 0x47)
            return true;
    }
    return false;
}

}  // namespace

bool IsVideoType(const QByteArray& contentType)
{
    const QByteArray type = MediaType(contentType);
    // The length test rejects a bare "video/" with no subtype.
    return type.startsWith("video/") && type.size() > 6;
}

bool IsUntypedData(const QByteArray& contentType)
{
    return MediaType(contentType) == "application/octet-stream";
}

bool HasMediaSignature(const QByteArray& head)
{
    static constexpr char kAsf[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
    const std::array<QByteArrayView, 4> quickTimeAtoms = {"ftyp", "moov", "mdat", "wide"};
    if (At(head, 0, "FLV\x01"))
        return true;
    // MP4 and QuickTime boxes start with a 4-byte size, so their type sits at offset 4.
    for (const QByteArrayView atom : quickTimeAtoms) {
        if (At(head, 4, atom))
            return true;
    }
    return At(head, 0, "\x1A\x45\xDF\xA3") ||                       // Matroska, WebM
           (At(head, 0, "RIFF") && At(head, 8, "AVI ")) ||           // AVI
           At(head, 0, QByteArrayView("\x00\x00\x01\xBA", 4)) ||    // MPEG program stream
           At(head, 0, QByteArrayView("\x00\x00\x01\xB3", 4)) ||    // MPEG video sequence
           At(head, 0, "OggS") ||                                    // Ogg
           At(head, 0, QByteArrayView(kAsf, 16)) ||                  // ASF, WMV
           IsTransportStream(head);
}
