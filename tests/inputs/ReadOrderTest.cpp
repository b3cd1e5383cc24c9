// Telling from a stream's first bytes whether it can be converted while it
// downloads.

#include "inputs/ReadOrder.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Builds an MP4-style box: a 4-byte big-endian size, the 4-character type, then zeros so the whole
// is `size` bytes long. A size under 8 gives the 8-byte header alone, which is how the cases make
// a size-0 box and an impossible size-3 box.
QByteArray Box(const char* type, quint32 size)
{
    QByteArray box(8, '\0');
    // Most significant byte first, with shifts of 24, 16, 8 and 0; for size 28 the header begins
    // 00 00 00 1c.
    for (int i = 0; i < 4; ++i)
        box[i] = static_cast<char>(size >> (24 - 8 * i));
    box.replace(4, 4, type);
    return box + QByteArray(static_cast<qsizetype>(size >= 8 ? size - 8 : 0), '\0');
}

// A box with a 64-bit size, of which `body` bytes are given.
QByteArray LargeBox(const char* type, quint64 size, qsizetype body)
{
    // Size field 1 marks a 64-bit size, which follows the type, for a 16-byte header. Only `body`
    // bytes are appended, so LargeBox("mdat", 1ULL << 33, 64) is 80 bytes long yet declares 8 GiB.
    QByteArray box = QByteArray::fromHex("00000001") + type;
    for (int i = 0; i < 8; ++i)
        box += static_cast<char>(size >> (56 - 8 * i));
    return box + QByteArray(body, '\0');
}

// Packets of 188 bytes, each a 0x47 byte followed by 187 filler bytes.
QByteArray TransportPackets(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += '\x47' + QByteArray(187, '\x11');
    return bytes;
}

// An MP4 whose boxes before any index or media fill more than the probe
// ever looks at.
QByteArray LongPreamble()
{
    QByteArray bytes = Box("ftyp", 32);
    // Only 4096-byte free boxes follow ftyp until the head reaches kReadOrderHeadLimit, so no moov
    // or mdat ever shows.
    while (bytes.size() < kReadOrderHeadLimit)
        bytes += Box("free", 4096);
    return bytes;
}

// `head` is what has arrived so far. `whole` says it is the entire stream, so a head that is cut
// off can no longer wait for more.
struct Case {
    std::string name;
    QByteArray head;
    bool whole;
    ReadOrder expected;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ReadOrderTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadOrderTest, FromTheFirstBytes)
{
    EXPECT_EQ(ReadOrderOf(GetParam().head, GetParam().whole), GetParam().expected);
}

// Paired cases show the role of `whole`: the same truncated boxes, and the same empty head, give
// Undecided while more may come and WholeFirst once the stream is whole. A moov given only its
// first 100 bytes still decides FrontToBack, since its header is enough.
INSTANTIATE_TEST_SUITE_P(
    Heads, ReadOrderTest,
    ::testing::Values(
        Case{"flv", QByteArray("FLV\x01\x05\x00\x00\x00\x09", 9), false, ReadOrder::FrontToBack},
        Case{"flv cut in its signature", "FL", false, ReadOrder::Undecided},
        Case{"matroska", QByteArray::fromHex("1a45dfa3a34286810142f7810142"), false,
             ReadOrder::FrontToBack},
        Case{"mpeg-ts", TransportPackets(3), false, ReadOrder::FrontToBack},
        Case{"mpeg-ts before its third packet", TransportPackets(2), false, ReadOrder::Undecided},
        Case{"a sync byte that is no mpeg-ts", TransportPackets(2) + QByteArray(188, 'x'), false,
             ReadOrder::WholeFirst},
        Case{"mp4 index first", Box("ftyp", 28) + Box("moov", 5910).left(100), false,
             ReadOrder::FrontToBack},
        Case{"mp4 index after the media", Box("ftyp", 28) + Box("free", 8) + Box("mdat", 4000),
             false, ReadOrder::WholeFirst},
        Case{"mp4 index first after free space", Box("ftyp", 32) + Box("free", 2000) + Box("moov", 8),
             false, ReadOrder::FrontToBack},
        Case{"mp4 boxes run past the head", Box("ftyp", 32) + Box("free", 2000).left(40), false,
             ReadOrder::Undecided},
        Case{"mp4 boxes run past the whole stream", Box("ftyp", 32) + Box("free", 2000).left(40), true,
             ReadOrder::WholeFirst},
        Case{"mp4 cut in a box header", Box("ftyp", 32) + QByteArray("\0\0", 2), false,
             ReadOrder::Undecided},
        Case{"mp4 media of a 64-bit size first", Box("ftyp", 24) + LargeBox("mdat", 1ULL << 33, 64),
             false, ReadOrder::WholeFirst},
        Case{"mp4 free space of a 64-bit size before the index",
             Box("ftyp", 24) + LargeBox("free", 32, 16) + Box("moov", 8), false,
             ReadOrder::FrontToBack},
        Case{"mp4 box running to the end first", Box("ftyp", 24) + Box("free", 0), false,
             ReadOrder::WholeFirst},
        Case{"mp4 box too large for an index first",
             Box("ftyp", 24) + LargeBox("free", 1ULL << 32, 16), false, ReadOrder::WholeFirst},
        Case{"mp4 box of an impossible size", Box("ftyp", 24) + Box("free", 3), false,
             ReadOrder::WholeFirst},
        Case{"html page", "<!DOCTYPE html><html><head><title>x</title>", false,
             ReadOrder::WholeFirst},
        Case{"nothing yet", "", false, ReadOrder::Undecided},
        Case{"an empty stream", "", true, ReadOrder::WholeFirst},
        Case{"a long head that never tells", LongPreamble(), false, ReadOrder::WholeFirst}),
    PrintedCaseName());

}  // namespace
