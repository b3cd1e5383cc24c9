#include "inputs/ContainerSniffer.h"

#include <QByteArrayView>

#include <cstdint>
#include <utility>

namespace {

enum class Container { Unknown, Flv, Mp4, Matroska, Avi, MpegProgram, MpegVideo, Transport, Ogg, Asf };

// Whether a container's mark is in the bytes so far, or may still come.
enum class Mark { Present, Absent, NotYet };

// Three packets' sync bytes in a row make MPEG-TS: one alone would be any 'G'.
constexpr int kTsSyncs = 3;

bool At(const QByteArray& head, qsizetype offset, QByteArrayView bytes)
{
    return head.size() >= offset + bytes.size() && QByteArrayView(head).sliced(offset, bytes.size()) == bytes;
}

std::uint64_t BigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The boxes an MP4 (or QuickTime, 3GP) file starts with.
bool StartsWithMp4Box(const QByteArray& head)
{
    for (const char* box : {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"}) {
        if (At(head, 4, box))
            return true;
    }
    return false;
}

// MPEG transport packets: a sync byte every 188 bytes, or every 192 in
// Blu-ray's form, where a 4-byte time code comes before each packet.
Mark TransportMark(const QByteArray& head)
{
    Mark mark = Mark::Absent;
    for (const auto& [first, stride] : {std::pair<qsizetype, qsizetype>{0, 188}, {4, 192}}) {
        Mark form = Mark::Present;
        for (int i = 0; i < kTsSyncs && form != Mark::Absent; ++i) {
            const qsizetype at = first + i * stride;
            if (at >= head.size())
                form = Mark::NotYet;
            else if (head[at] != 0x47)
                form = Mark::Absent;
        }
        if (form == Mark::Present)
            return Mark::Present;
        if (form == Mark::NotYet)
            mark = Mark::NotYet;
    }
    return mark;
}

Container ContainerOf(const QByteArray& head)
{
    static constexpr char kAsf[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
    if (At(head, 0, "FLV\x01"))
        return Container::Flv;
    if (StartsWithMp4Box(head))
        return Container::Mp4;
    if (At(head, 0, "\x1A\x45\xDF\xA3"))
        return Container::Matroska;  // and WebM
    if (At(head, 0, "RIFF") && At(head, 8, "AVI "))
        return Container::Avi;
    if (At(head, 0, QByteArrayView("\x00\x00\x01\xBA", 4)))
        return Container::MpegProgram;
    if (At(head, 0, QByteArrayView("\x00\x00\x01\xB3", 4)))
        return Container::MpegVideo;
    if (At(head, 0, "OggS"))
        return Container::Ogg;
    if (At(head, 0, QByteArrayView(kAsf, 16)))
        return Container::Asf;  // and WMV
    if (TransportMark(head) == Mark::Present)
        return Container::Transport;
    return Container::Unknown;
}

// Walks an MP4's top-level boxes to whichever of the index (moov) and the
// media data (mdat) comes first.
ReadOrder Mp4Order(const QByteArray& head, bool whole)
{
    const ReadOrder cut = whole ? ReadOrder::WholeFirst : ReadOrder::Undecided;
    qsizetype at = 0;
    for (;;) {
        if (at + 8 > head.size())
            return cut;
        const QByteArray type = head.mid(at + 4, 4);
        if (type == "moov")
            return ReadOrder::FrontToBack;
        if (type == "mdat")
            return ReadOrder::WholeFirst;
        std::uint64_t size = BigEndian(head, at, 4);
        if (size == 1) {
            // A 64-bit size follows the type.
            if (at + 16 > head.size())
                return cut;
            size = BigEndian(head, at + 8, 8);
        } else if (size == 0) {
            // The box runs to the end of the file: no index before it.
            return ReadOrder::WholeFirst;
        }
        if (size < 8 || size > static_cast<std::uint64_t>(kReadOrderHeadLimit))
            return ReadOrder::WholeFirst;
        at += static_cast<qsizetype>(size);
    }
}

ReadOrder OrderOf(Container container, const QByteArray& head, bool whole)
{
    switch (container) {
    case Container::Flv:
    case Container::Matroska:
    case Container::Transport:
        return ReadOrder::FrontToBack;
    case Container::Mp4:
        return Mp4Order(head, whole);
    case Container::Unknown:
        // Too short to tell a container's mark from anything else.
        if (!whole && (head.size() < 8 || TransportMark(head) == Mark::NotYet))
            return ReadOrder::Undecided;
        return ReadOrder::WholeFirst;
    case Container::Avi:
    case Container::MpegProgram:
    case Container::MpegVideo:
    case Container::Ogg:
    case Container::Asf:
        break;
    }
    return ReadOrder::WholeFirst;
}

}  // namespace

ContainerSniff SniffContainer(const QByteArray& head, bool whole)
{
    if (head.size() >= kReadOrderHeadLimit)
        whole = true;
    const Container container = ContainerOf(head);
    return {container != Container::Unknown, OrderOf(container, head, whole)};
}
