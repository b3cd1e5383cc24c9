// What yt-dlp prints comes from the page: its -J answer (with its subtitle
// lists) and its stderr are read with the same bytes. Whatever they hold, a
// found video's and a subtitle's headers stay single "Name: value" lines and
// an error stays one line.

#include "FuzzCheck.h"
#include "extractor/YtDlpAnswer.h"
#include "extractor/YtDlpErrors.h"
#include "subtitles/PageSubtitlesReader.h"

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
    // The subtitle lists' formats follow the video formats' header rules.
    const PageSubtitles subtitles = ReadPageSubtitles(bytes);
    for (const auto* map : {&subtitles.written, &subtitles.automatic}) {
        for (const QList<PageFormat>& formats : *map) {
            for (const PageFormat& format : formats) {
                FUZZ_CHECK(!format.address.isEmpty());
                for (const QByteArray& header : format.headers)
                    FUZZ_CHECK(!header.contains('\r') && !header.contains('\n') && header.indexOf(": ") > 0);
            }
        }
    }
    if (const auto choice = ChooseSubtitles(subtitles, {QStringLiteral("en"), QStringLiteral("de")}, true))
        FUZZ_CHECK(!choice->format.address.isEmpty() && !choice->language.isEmpty());
    const QString error = LastYtDlpError(bytes);
    FUZZ_CHECK(!error.contains(QLatin1Char('\n')) && !error.contains(QLatin1Char('\r')));
    FUZZ_CHECK(!error.contains(QLatin1String("lease report this issue on ")));
    FUZZ_CHECK(!UnknownOption(bytes).contains(QLatin1Char(' ')));
    IsUnsupportedUrl(bytes);
    const qint64 days = VersionAgeDays(QString::fromUtf8(bytes), QDate(2026, 12, 13));
    FUZZ_CHECK(days >= -1);
    return 0;
}
