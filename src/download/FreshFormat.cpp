/*
 * Builds the callback that runs yt-dlp on a page again to get a fresh address for a format whose
 * address expired. It captures the page and the stop flag by reference, so both must outlive the
 * returned function.
 */
#include "download/FreshFormat.h"

#include "extractor/PageExtraction.h"
#include "fetch/FetcherFor.h"
#include "platform/Errors.h"
#include "resolve/PageError.h"
#include "resolve/ResolvedInput.h"

FreshFormat AskAgainFor(const ResolvedInput& page, const std::atomic<bool>& stop)
{
    return [&page, &stop](const PageFormat& stale) -> std::optional<PageFormat> {
        const PageExtraction fresh =
            ExtractPageFormat(page.extractor, page.pageAddress, stale.formatId, stop, {}, page.pagePosition);
        // An aborted extraction becomes StopRequested, so the caller stops rather than reporting a
        // failure.
        if (fresh.kind == PageExtraction::Kind::Aborted)
            throw StopRequested();
        const QString failed = QStringLiteral("the address of format %1 expired, and yt-dlp gave no new one")
                                   .arg(stale.formatId);
        // yt-dlp's own reason, when it gives one, is appended after the common message.
        if (fresh.kind != PageExtraction::Kind::Found)
            throw PageError(fresh.reason.isEmpty() ? failed : failed + QStringLiteral(": ") + fresh.reason, fresh.note);
        for (const PageFormat& format : fresh.video.formats) {
            // Another protocol would need another fetcher for the rest.
            if (format.formatId == stale.formatId && FetcherFor(format) == Fetcher::Stream)
                return format;
        }
        // Reached when the fresh page no longer lists that id, or lists it only for a fetcher
        // other than Stream.
        throw PageError(failed, {});
    };
}
