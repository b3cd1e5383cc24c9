/*
 * Copies one regular file out of a zip archive to disk with libarchive's streaming reader. It
 * stops at the first entry whose last path part equals the wanted name. Size is limited by
 * counting bytes as they are read, not by the size the header states. Every failure throws
 * UpdateRefused.
 */
#include "update/ZipEntry.h"

#include "update/UpdateRefused.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// Lets unique_ptr free the reader on every exit, including each throw below.
struct ArchiveReadFree {
    void operator()(archive* handle) const noexcept { archive_read_free(handle); }
};
using ArchiveReadPtr = std::unique_ptr<archive, ArchiveReadFree>;

QString ArchiveError(archive* handle)
{
    const char* text = archive_error_string(handle);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

}  // namespace

void ExtractZipEntry(const QString& zipPath, const QString& name, const QString& outPath, qint64 cap)
{
    const ArchiveReadPtr reader(archive_read_new());
    if (!reader)
        throw UpdateRefused(QStringLiteral("cannot read zip archives: out of memory"));
    archive_read_support_format_zip(reader.get());
    const QString zipName = QFileInfo(zipPath).fileName();
    if (archive_read_open_filename(reader.get(), QFile::encodeName(zipPath).constData(), 64 * 1024) != ARCHIVE_OK)
        throw UpdateRefused(QStringLiteral("%1 is no zip archive: %2").arg(zipName, ArchiveError(reader.get())));
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QString path = QString::fromUtf8(archive_entry_pathname(entry));
        // Directories and links are skipped. Because only the last path part is compared,
        // "a/yt-dlp" and "yt-dlp" both match "yt-dlp", and the first one met wins.
        if (archive_entry_filetype(entry) != AE_IFREG || QFileInfo(path).fileName() != name)
            continue;
        QFile out(outPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw UpdateRefused(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
        char buffer[64 * 1024];
        qint64 written = 0;
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
            written += got;
            // This is checked before the write, so at most cap bytes reach outPath, and a partial
            // file stays behind. Example: with cap 100 KiB, the second 64 KiB chunk brings the
            // count to 128 KiB and throws while 64 KiB are written.
            if (written > cap)
                throw UpdateRefused(QStringLiteral("%1 in %2 is larger than expected").arg(name, zipName));
            if (out.write(buffer, got) != got)
                throw UpdateRefused(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
        }
        if (got < 0)
            throw UpdateRefused(QStringLiteral("%1 in %2 cannot be read: %3").arg(name, zipName, ArchiveError(reader.get())));
        return;
    }
    // The loop ended on a read error, not at the end of the archive.
    if (status != ARCHIVE_EOF)
        throw UpdateRefused(QStringLiteral("%1 cannot be read: %2").arg(zipName, ArchiveError(reader.get())));
    throw UpdateRefused(QStringLiteral("%1 holds no %2").arg(zipName, name));
}
