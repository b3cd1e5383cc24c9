#pragma once

#include "download/AviName.h"

#include "inputs/InputAnswer.h"
#include "inputs/SessionPageFetcher.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs one site's input on a typed address, against the loopback server.
class ExtractorTest : public ::testing::Test {
protected:
    using Recogniser = InputAnswer (*)(const QString& typed, PageFetcher& pages);

    explicit ExtractorTest(Recogniser recognise) : m_recognise(recognise) {}

    void Parse(const QString& typed) { answer = m_recognise(typed, pages); }

    bool Found() const { return answer.kind == InputAnswer::Kind::Fetch; }
    // Empty unless found.
    QString FileName() const { return Found() ? AviFileName(answer.target.name.text, answer.target.name.rule) : QString(); }
    QString VideoUrl() const { return answer.target.streamUrl; }
    // The last page asked for; empty when none was.
    QString PageUrl() const
    {
        return server.Targets().empty() ? QString() : QString::fromStdString(server.Targets().back());
    }

    // The one page the input fetched; an empty pageUrl means the address
    // was not recognised, so nothing was fetched or found.
    void ExpectFetched(const std::string& pageUrl)
    {
        if (pageUrl.empty()) {
            EXPECT_TRUE(server.Targets().empty());
            EXPECT_EQ(answer.kind, InputAnswer::Kind::NotMine);
        } else {
            EXPECT_EQ(server.Targets(), std::vector<std::string>{pageUrl});
            EXPECT_NE(answer.kind, InputAnswer::Kind::NotMine);
        }
    }

    SiteServer server;
    ProxyEnvironment proxy{server.ProxyUrl()};
    HttpSession session{QStringLiteral("TestAgent/1.0")};
    SessionPageFetcher pages{session};
    InputAnswer answer;

private:
    Recogniser m_recognise;
};
