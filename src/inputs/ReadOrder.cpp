#include "inputs/ReadOrder.h"

#include <cstdint>

namespace {

constexpr qsizetype kTsPacket = 188;
// Three packets' sync bytes in a row make MPEG-TS.
constexpr int kTsSyncs = 3;

std::uint64_t BigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool IsBoxType(const QByteArray& type)
{
    // The boxes an MP4 (or QuickTime, 3GP) file starts with.
    for (const char* first : {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"}) {
        if (type == first)
            return true;
    }
    return false;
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

bool IsTransportStream(const QByteArray& head)
{
    for (int i = 0; i < kTsSyncs; ++i) {
        if (head[i * kTsPacket] != 0x47)
            return false;
    }
    return true;
}

}  // namespace

ReadOrder ReadOrderOf(const QByteArray& head, bool whole)
{
    if (head.size() >= kReadOrderHeadLimit)
        whole = true;
    if (head.startsWith("FLV\x01"))
        return ReadOrder::FrontToBack;
    if (head.startsWith("\x1a\x45\xdf\xa3"))
        return ReadOrder::FrontToBack;
    if (head.size() >= 8 && IsBoxType(head.mid(4, 4)))
        return Mp4Order(head, whole);
    if (head.size() > (kTsSyncs - 1) * kTsPacket)
        return IsTransportStream(head) ? ReadOrder::FrontToBack : ReadOrder::WholeFirst;
    // Too short to tell an MP4 or a transport stream from anything else.
    if (!whole && (head.isEmpty() || head[0] == 0x47 || head.size() < 8))
        return ReadOrder::Undecided;
    return ReadOrder::WholeFirst;
}
