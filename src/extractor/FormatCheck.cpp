/*
 * Classifies one chosen format by its address scheme and its yt-dlp protocol. For example, an
 * https address with protocol m3u8_native gives InPieces, and the same address with an empty
 * protocol gives Fetchable.
 */
#include "extractor/FormatCheck.h"

#include <QUrl>

FormatFit CheckFormat(const PageFormat& format)
{
    const QUrl address(format.address);
    const QString scheme = address.scheme().toLower();
    // An invalid address, an empty host or a file scheme gives NotWeb before the protocol is
    // looked at.
    if (!address.isValid() || address.host().isEmpty() || scheme == QLatin1String("file"))
        return FormatFit::NotWeb;
    const auto web = [](const QString& name) { return name == QLatin1String("http") || name == QLatin1String("https"); };
    // An empty protocol is yt-dlp's default: the address's own scheme.
    const QString protocol = format.protocol.isEmpty() ? scheme : format.protocol;
    return web(scheme) && web(protocol) ? FormatFit::Fetchable : FormatFit::InPieces;
}
