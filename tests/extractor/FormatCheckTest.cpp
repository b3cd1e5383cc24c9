// Who fetches each format: our own transfer, yt-dlp, or nobody.
#include "extractor/FormatCheck.h"
#include "fetch/FetcherFor.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatCheck, PlainHttpOursPiecesYtDlpsLocalNobodys)
{
    // The address decides before the protocol field does. Every file: URL, bare path, URL without
    // a host, and data: URL is NotWeb, whatever its protocol says. The scheme is compared in any
    // case, so "HTTPS" with no protocol is still Fetchable. Segmented protocols and rtmp are
    // InPieces even when the protocol is empty.
    const struct {
        const char* address;
        const char* protocol;
        FormatFit fit;
    } cases[] = {
        {"http://cdn.example/v.mp4", "http", FormatFit::Fetchable},
        {"https://cdn.example/v.mp4?x=1", "https", FormatFit::Fetchable},
        {"HTTPS://cdn.example/v.mp4", "", FormatFit::Fetchable},
        {"https://cdn.example/master.m3u8", "m3u8_native", FormatFit::InPieces},
        {"https://cdn.example/manifest.mpd", "http_dash_segments", FormatFit::InPieces},
        {"rtmp://live.example/app/stream", "rtmp", FormatFit::InPieces},
        {"rtmp://live.example/app/stream", "", FormatFit::InPieces},
        {"file:///home/me/video.mp4", "file", FormatFit::NotWeb},
        {"file:///home/me/video.mp4", "http", FormatFit::NotWeb},
        {"file://localhost/home/me/video.mp4", "m3u8_native", FormatFit::NotWeb},
        {"/home/me/video.mp4", "http", FormatFit::NotWeb},
        {"/home/me/list.m3u8", "m3u8_native", FormatFit::NotWeb},
        {"http:///no-host", "http", FormatFit::NotWeb},
        {"data:video/mp4;base64,AAAA", "data", FormatFit::NotWeb},
    };
    for (const auto& c : cases) {
        // Every case is checked two ways: the fit CheckFormat reports, and whether FetcherFor
        // hands the format to the Stream fetcher.
        PageFormat format;
        format.address = QString::fromLatin1(c.address);
        format.protocol = QString::fromLatin1(c.protocol);
        EXPECT_EQ(CheckFormat(format), c.fit) << c.address << " " << c.protocol;
        // Only a plain web file is ours to fetch.
        EXPECT_EQ(FetcherFor(format) == Fetcher::Stream, c.fit == FormatFit::Fetchable) << c.address;
    }
}

}  // namespace
