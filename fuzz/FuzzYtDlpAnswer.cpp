// What yt-dlp prints comes from the page: its -J answer and its stderr are
// read with the same bytes. Whatever they hold, a found video's headers stay
// single "Name: value" lines and an error stays one line.

#include "FuzzCheck.h"
#include "extractor/YtDlpAnswer.h"
#include "extractor/YtDlpErrors.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const YtDlpAnswer answer = ReadYtDlpAnswer(bytes);
    if (const auto* video = std::get_if<PageVideo>(&answer)) {
        FUZZ_CHECK(!video->formats.isEmpty());
        for (const PageFormat& format : video->formats) {
            FUZZ_CHECK(!format.address.isEmpty());
            for (const QByteArray& header : format.headers) {
                FUZZ_CHECK(!header.contains('\r') && !header.contains('\n') && !header.contains('\0'));
                const qsizetype colon = header.indexOf(": ");
                FUZZ_CHECK(colon > 0);
            }
        }
    }
    if (const auto* list = std::get_if<PageList>(&answer)) {
        for (const PageEntry& entry : list->entries)
            FUZZ_CHECK(!entry.title.isEmpty() && entry.position > 0);
    }
    const QString error = LastYtDlpError(bytes);
    FUZZ_CHECK(!error.contains(QLatin1Char('\n')) && !error.contains(QLatin1Char('\r')));
    FUZZ_CHECK(!error.contains(QLatin1String("lease report this issue on ")));
    FUZZ_CHECK(!UnknownOption(bytes).contains(QLatin1Char(' ')));
    IsUnsupportedUrl(bytes);
    const qint64 days = VersionAgeDays(QString::fromUtf8(bytes), QDate(2026, 12, 13));
    FUZZ_CHECK(days >= -1);
    return 0;
}
