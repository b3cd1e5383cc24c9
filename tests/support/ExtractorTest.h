#pragma once

#include "download/DownloadJob.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs one site's extractor on a typed address, against the loopback server.
class ExtractorTest : public ::testing::Test {
protected:
    using Extractor = void (DownloadJob::*)();

    explicit ExtractorTest(Extractor extractor) : m_extractor(extractor) {}

    void Parse(const QString& typed)
    {
        job.Findings().url = typed;
        (job.*m_extractor)();
    }

    // Runs the extractor again as on a new job: nothing found yet.
    void Reparse(const QString& typed)
    {
        job.Findings().found = false;
        job.Findings().videoUrl.clear();
        Parse(typed);
    }

    // An earlier site found the video: this one must not read or write
    // anything.
    void ExpectSkippedWhenAlreadyFound(const QString& typed)
    {
        job.Findings().found = true;
        job.Findings().videoUrl = QStringLiteral("kept");
        Parse(typed);
        EXPECT_TRUE(server.Targets().empty());
        EXPECT_TRUE(job.Findings().pageUrl.isEmpty());
        EXPECT_EQ(job.Findings().videoUrl, QStringLiteral("kept"));
    }

    // The one page the extractor fetched; an empty pageUrl means the address
    // was not recognised, so nothing was fetched or set.
    void ExpectFetched(const std::string& pageUrl)
    {
        if (pageUrl.empty()) {
            EXPECT_TRUE(server.Targets().empty());
            EXPECT_FALSE(job.Findings().found);
            EXPECT_TRUE(job.Findings().pageUrl.isEmpty());
        } else {
            EXPECT_EQ(server.Targets(), std::vector<std::string>{pageUrl});
            EXPECT_EQ(job.Findings().pageUrl, QString::fromStdString(pageUrl));
        }
    }

    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
    DownloadJob job;

private:
    Extractor m_extractor;
};
