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
