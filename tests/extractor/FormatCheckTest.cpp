// Which formats our own transfer fetches.
#include "extractor/FormatCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatCheck, OnlyOneHttpFileIsFetched)
{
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
        {"file:///home/me/video.mp4", "file", FormatFit::NotWeb},
        {"file:///home/me/video.mp4", "http", FormatFit::NotWeb},
        {"/home/me/video.mp4", "http", FormatFit::NotWeb},
        {"rtmp://live.example/app/stream", "rtmp", FormatFit::NotWeb},
        {"http:///no-host", "http", FormatFit::NotWeb},
    };
    for (const auto& c : cases) {
        PageVideo video;
        video.address = QString::fromLatin1(c.address);
        video.protocol = QString::fromLatin1(c.protocol);
        EXPECT_EQ(CheckFormat(video), c.fit) << c.address << " " << c.protocol;
    }
}

}  // namespace
