#pragma once

#include "download/Downloader.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs one site's extractor on a typed address, against the loopback server.
class ExtractorTest : public ::testing::Test {
protected:
    using Extractor = void (CDownloader::*)();

    explicit ExtractorTest(Extractor extractor) : m_extractor(extractor) {}

    void Parse(const QString& typed)
    {
        job.m_url = typed;
        (job.*m_extractor)();
    }

    // Runs the extractor again as on a new job: nothing found yet.
    void Reparse(const QString& typed)
    {
        job.m_found = false;
        job.m_videoUrl.clear();
        Parse(typed);
    }

    // An earlier site found the video: this one must not read or write
    // anything.
    void ExpectSkippedWhenAlreadyFound(const QString& typed)
    {
        job.m_found = true;
        job.m_videoUrl = QStringLiteral("kept");
        Parse(typed);
        EXPECT_TRUE(server.Targets().empty());
        EXPECT_TRUE(job.m_pageUrl.isEmpty());
        EXPECT_EQ(job.m_videoUrl, QStringLiteral("kept"));
    }

    // The one page the extractor fetched; an empty pageUrl means the address
    // was not recognised, so nothing was fetched or set.
    void ExpectFetched(const std::string& pageUrl)
    {
        if (pageUrl.empty()) {
            EXPECT_TRUE(server.Targets().empty());
            EXPECT_FALSE(job.m_found);
            EXPECT_TRUE(job.m_pageUrl.isEmpty());
        } else {
            EXPECT_EQ(server.Targets(), std::vector<std::string>{pageUrl});
            EXPECT_EQ(job.m_pageUrl, QString::fromStdString(pageUrl));
        }
    }

    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
    CDownloader job;

private:
    Extractor m_extractor;
};
