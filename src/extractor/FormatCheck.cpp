#include "extractor/FormatCheck.h"

#include <QUrl>

FormatFit CheckFormat(const PageVideo& video)
{
    const QUrl address(video.address);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return FormatFit::NotWeb;
    // An empty protocol is yt-dlp's default: the address's own scheme.
    const QString protocol = video.protocol;
    if (!protocol.isEmpty() && protocol != QLatin1String("http") && protocol != QLatin1String("https"))
        return FormatFit::InPieces;
    return FormatFit::Fetchable;
}
