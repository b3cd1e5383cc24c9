/*
 * Reads the first 64 KiB of an AVI file and walks its RIFF chunk tree, keeping the main header's
 * maximum bytes per second and each stream header's type, handler and sample size. ReadAviHeaders
 * checks the RIFF/AVI signature, then Walk recurses into RIFF and LIST chunks of kind "AVI ",
 * "hdrl" or "strl", filling one AviHeaders. valid is set only once an avih chunk is found.
 */
#include "AviHeaders.h"

#include <QFile>

namespace {

std::uint32_t U32(const QByteArray& data, qsizetype at)
{
    // A read past the buffer gives 0, so a cut size field moves Walk on by just 8 bytes.
    if (at + 4 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
    // Little-endian; p[3] is widened first so shifting it by 24 cannot overflow int. Bytes 01 02
    // 00 00 give 513.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

// Walks the chunks in [begin, end), descending into the header lists.
void Walk(const QByteArray& data, qsizetype begin, qsizetype end, AviHeaders& headers)
{
    qsizetype at = begin;
    while (at + 8 <= end) {
        const QByteArray id = data.mid(at, 4);
        const qsizetype size = U32(data, at + 4);
        if (id == "RIFF" || id == "LIST") {
            const QByteArray kind = data.mid(at + 8, 4);
            // Other lists, such as the movie data, are stepped over whole; the end is clamped to
            // the parent's.
            if (kind == "AVI " || kind == "hdrl" || kind == "strl")
                Walk(data, at + 12, std::min(end, at + 8 + size), headers);
        } else if (id == "avih") {
            headers.maxBytesPerSec = U32(data, at + 12);
            headers.valid = true;
        } else if (id == "strh") {
            AviStreamHeader stream;
            stream.type = QString::fromLatin1(data.mid(at + 8, 4));
            stream.handler = QString::fromLatin1(data.mid(at + 12, 4));
            stream.sampleSize = U32(data, at + 8 + 44);
            headers.streams.push_back(stream);
        }
        // Chunk data is padded to even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
}

} // namespace

AviHeaders ReadAviHeaders(const QString& path)
{
    AviHeaders headers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return headers;
    // The headers sit in the first few kilobytes, before the movie data.
    const QByteArray data = file.read(64 * 1024);
    if (!data.startsWith("RIFF") || data.mid(8, 4) != "AVI ")
        return headers;
    Walk(data, 0, data.size(), headers);
    return headers;
}
