/*
 * Checks that a fresh CVersion has not marked itself done.
 */
#include "version/Version.h"

#include <gtest/gtest.h>

TEST(VersionTest, NothingDoneBeforeAnAnswer)
{
    CVersion version;
    EXPECT_FALSE(version.m_done.load());
}
