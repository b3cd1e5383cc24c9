// What a stream's first bytes tell: whether it is a media file at all, and
// whether it can be converted while it downloads.

#include "inputs/ContainerSniffer.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Builds an MP4-style box: a 4-byte big-endian size, the 4-character type, then zero bytes filling
// out to that size. A size below 8 (such as 0 or 3) still yields an 8-byte header with no body.
// For example, Box("moov", 8) is a bare header and Box("free", 16) adds 8 zero bytes.
QByteArray Box(const char* type, quint32 size)
{
    QByteArray box(8, '\0');
    // Writes the size most significant byte first; for size 32 the shifts 24, 16, 8 and 0 give 00
    // 00 00 20.
    for (int i = 0; i < 4; ++i)
        box[i] = static_cast<char>(size >> (24 - 8 * i));
    // Overwrites the four placeholder bytes with the type, so every caller passes exactly four
    // characters.
    box.replace(4, 4, type);
    return box + QByteArray(static_cast<qsizetype>(size >= 8 ? size - 8 : 0), '\0');
}

// A box with a 64-bit size, of which `body` bytes are given.
QByteArray LargeBox(const char* type, quint64 size, qsizetype body)
{
    // A size field of 1 means the real size follows the type as 8 bytes. The body given is
    // independent of that size, so a box can claim 2^33 bytes while supplying only 64.
    QByteArray box = QByteArray::fromHex("00000001") + type;
    // Writes the 64-bit size big-endian, shifting by 56 down to 0.
    for (int i = 0; i < 8; ++i)
        box += static_cast<char>(size >> (56 - 8 * i));
    return box + QByteArray(body, '\0');
}

// Each packet is 188 bytes: the sync byte 0x47 and 187 filler bytes, so sync bytes recur every 188
// bytes. The cases expect three packets to be media, two to be undecided while more may come, and
// two to be no media once the stream is whole.
QByteArray TransportPackets(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += '\x47' + QByteArray(187, '\x11');
    return bytes;
}

// Blu-ray's form: a 4-byte time code before each 188-byte packet.
QByteArray TimedTransportPackets(int count)
{
    QByteArray bytes;
    // Each unit is 192 bytes, 4 zero bytes then a 188-byte packet, so the sync byte sits at offset
    // 4, 196, 388 and so on.
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(4, '\0') + '\x47' + QByteArray(187, '\x11');
    return bytes;
}

// The first bytes of a file, padded to as many as a link's answer is judged by.
QByteArray Padded(QByteArray head)
{
    // Fills with 0x11 up to kMediaHeadBytes, so these cases are judged with a head of full length
    // rather than one that might still grow.
    head.resize(kMediaHeadBytes, '\x11');
    return head;
}

// An MP4 whose boxes before any index or media fill more than the probe
// ever looks at.
QByteArray LongPreamble()
{
    // After a 32-byte ftyp, adds 4096-byte free boxes until the head reaches kReadOrderHeadLimit.
    // No moov or mdat ever appears, and the case expects WholeFirst.
    QByteArray bytes = Box("ftyp", 32);
    while (bytes.size() < kReadOrderHeadLimit)
        bytes += Box("free", 4096);
    return bytes;
}

// One row of the table: the bytes handed to SniffContainer and the media flag and read order
// expected back.
struct SniffCase {
    std::string name;
    QByteArray head;
    // head is the whole stream.
    bool whole;
    bool media;
    ReadOrder order;
};

// Lets gtest name a failing case by its name rather than by dumping its bytes.
void PrintTo(const SniffCase& c, std::ostream* out) { *out << c.name; }

class ContainerSnifferTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(ContainerSnifferTest, FromTheFirstBytes)
{
    // The same head can be judged differently by whole. For example, ftyp plus a truncated
    // 2000-byte free box is Undecided when more may come, and WholeFirst when whole is true.
    const ContainerSniff sniff = SniffContainer(GetParam().head, GetParam().whole);
    EXPECT_EQ(sniff.media, GetParam().media);
    EXPECT_EQ(sniff.order, GetParam().order);
}

// Short aliases keep each case row readable.
constexpr ReadOrder kFront = ReadOrder::FrontToBack;
constexpr ReadOrder kWhole = ReadOrder::WholeFirst;
constexpr ReadOrder kUndecided = ReadOrder::Undecided;

// The rows fall into four groups by expected result. The mpeg-ts rows show the boundary: two
// packets are Undecided, two packets with whole set are not media, and two packets followed by 188
// 'x' bytes are not media either.
INSTANTIATE_TEST_SUITE_P(
    Heads, ContainerSnifferTest,
    ::testing::Values(
        // --- reads front to back -------------------------------------------
        SniffCase{"flv", QByteArray("FLV\x01\x05\x00\x00\x00\x09", 9), false, true, kFront},
        SniffCase{"matroska", QByteArray::fromHex("1a45dfa3a34286810142f7810142"), false, true, kFront},
        SniffCase{"mpeg-ts", TransportPackets(3), false, true, kFront},
        SniffCase{"m2ts", TimedTransportPackets(3), false, true, kFront},
        SniffCase{"mp4 index first", Box("ftyp", 28) + Box("moov", 5910).left(100), false, true, kFront},
        SniffCase{"mp4 index first after free space", Box("ftyp", 32) + Box("free", 2000) + Box("moov", 8), false,
                  true, kFront},
        SniffCase{"mp4 starting with free space", Box("free", 16) + Box("moov", 8), false, true, kFront},
        SniffCase{"mp4 starting with skipped space", Box("skip", 16) + Box("moov", 8), false, true, kFront},
        SniffCase{"quicktime with a preview first", Box("pnot", 20) + Box("moov", 8), false, true, kFront},
        SniffCase{"mp4 free space of a 64-bit size before the index",
                  Box("ftyp", 24) + LargeBox("free", 32, 16) + Box("moov", 8), false, true, kFront},

        // --- media, read once whole ----------------------------------------
        SniffCase{"mp4 index after the media", Box("ftyp", 28) + Box("free", 8) + Box("mdat", 4000), false, true,
                  kWhole},
        SniffCase{"quicktime", Box("wide", 8) + Box("mdat", 400), false, true, kWhole},
        SniffCase{"mp4 boxes run past the whole stream", Box("ftyp", 32) + Box("free", 2000).left(40), true, true,
                  kWhole},
        SniffCase{"mp4 of its first box header alone", QByteArray("\x00\x00\x00\x20" "ftyp", 8), true, true, kWhole},
        SniffCase{"mp4 media of a 64-bit size first", Box("ftyp", 24) + LargeBox("mdat", 1ULL << 33, 64), false,
                  true, kWhole},
        SniffCase{"mp4 box running to the end first", Box("ftyp", 24) + Box("free", 0), false, true, kWhole},
        SniffCase{"mp4 box too large for an index first", Box("ftyp", 24) + LargeBox("free", 1ULL << 32, 16), false,
                  true, kWhole},
        SniffCase{"mp4 box of an impossible size", Box("ftyp", 24) + Box("free", 3), false, true, kWhole},
        SniffCase{"a long head that never tells", LongPreamble(), false, true, kWhole},
        SniffCase{"avi", Padded(QByteArray("RIFF\x10\x00\x00\x00" "AVI LIST", 16)), false, true, kWhole},
        SniffCase{"mpeg-ps", Padded(QByteArray("\x00\x00\x01\xBA\x44", 5)), false, true, kWhole},
        SniffCase{"mpeg video", Padded(QByteArray("\x00\x00\x01\xB3\x14", 5)), false, true, kWhole},
        SniffCase{"ogg", Padded(QByteArray("OggS\x00", 5)), false, true, kWhole},
        SniffCase{"asf",
                  Padded(QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16)), false,
                  true, kWhole},

        // --- not yet told ---------------------------------------------------
        SniffCase{"nothing yet", "", false, false, kUndecided},
        SniffCase{"flv cut in its signature", "FL", false, false, kUndecided},
        SniffCase{"mpeg-ts before its third packet", TransportPackets(2), false, false, kUndecided},
        SniffCase{"m2ts before its third packet", TimedTransportPackets(2), false, false, kUndecided},
        SniffCase{"mp4 boxes run past the head", Box("ftyp", 32) + Box("free", 2000).left(40), false, true,
                  kUndecided},
        SniffCase{"mp4 cut in a box header", Box("ftyp", 32) + QByteArray("\0\0", 2), false, true, kUndecided},

        // --- no media -------------------------------------------------------
        SniffCase{"an empty stream", "", true, false, kWhole},
        SniffCase{"mp4 cut in its first box's type", QByteArray("\x00\x00\x00\x20" "fty", 7), true, false, kWhole},
        SniffCase{"mpeg-ts of two packets only", TransportPackets(2), true, false, kWhole},
        SniffCase{"a sync byte that is no mpeg-ts", TransportPackets(2) + QByteArray(188, 'x'), false, false, kWhole},
        SniffCase{"one sync byte", Padded(QByteArray(1, '\x47')), false, false, kWhole},
        SniffCase{"wave", Padded(QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16)), false, false, kWhole},
        SniffCase{"html page", "<!DOCTYPE html><html><head><title>x</title>", false, false, kWhole},
        SniffCase{"zip", Padded(QByteArray("PK\x03\x04", 4)), false, false, kWhole},
        SniffCase{"png", Padded("\x89PNG\r\n\x1A\n"), false, false, kWhole},
        SniffCase{"flv word in text", Padded("FLV files are"), false, false, kWhole}),
    PrintedCaseName());

}  // namespace
