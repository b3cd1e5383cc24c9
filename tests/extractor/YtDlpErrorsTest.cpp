// Turning yt-dlp's stderr into one sentence, and the age of its version.
#include "extractor/YtDlpErrors.h"

#include <gtest/gtest.h>

namespace {

// The bug-report tail as yt-dlp writes it after a ";" (and capitalised after
// a full stop).
const QByteArray kTail = "please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , "
                         "filling out the appropriate issue template. Confirm you are on the latest "
                         "version using  yt-dlp -U";

// The cases show the rules. The last ERROR line wins over earlier ones and over warnings, and its
// "ERROR: " prefix goes. The bug-report tail is cut whether it follows "; " or a full stop, and in
// the second form the full stop stays ("title."). Input with no ERROR line, and empty input, both
// give an empty string.
TEST(YtDlpErrors, LastErrorLineWithoutPrefixNorBugReportTail)
{
    const struct {
        QByteArray errors;
        const char* message;
    } cases[] = {
        {"WARNING: [generic] Falling back on generic information extractor\n"
         "ERROR: [generic] Unable to download webpage: The read operation timed out\n",
         "[generic] Unable to download webpage: The read operation timed out"},
        {"ERROR: [youtube] abc: first\nWARNING: later\nERROR: [youtube] abc: Private video; " + kTail + "\n",
         "[youtube] abc: Private video"},
        {"ERROR: [site] 1: Unable to extract title. P" + kTail.mid(1) + "\n", "[site] 1: Unable to extract title."},
        {"WARNING: only a warning\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastYtDlpError(c.errors), QString::fromUtf8(c.message)) << c.errors.constData();
}

// Only an ERROR line counts: the second input has "Unsupported URL" only in a warning, so it reads
// false.
TEST(YtDlpErrors, UnsupportedOnlyFromAnErrorLine)
{
    EXPECT_TRUE(IsUnsupportedUrl("WARNING: [generic] Falling back on generic information extractor\n"
                                 "ERROR: Unsupported URL: http://127.0.0.1:1/page\n"));
    EXPECT_FALSE(IsUnsupportedUrl("WARNING: Unsupported URL in a warning\nERROR: Unable to download\n"));
}

// The option is taken from the usage error's "no such option:" line; stderr without that line
// gives an empty string.
TEST(YtDlpErrors, UnknownOptionFromTheUsageError)
{
    EXPECT_EQ(UnknownOption("Usage: yt-dlp [OPTIONS] URL [URL...]\n\n"
                            "yt-dlp: error: no such option: --progress-delta\n"),
              "--progress-delta");
    EXPECT_EQ(UnknownOption("ERROR: something else\n"), "");
}

// Ages are counted from a fixed day, so the expectations never drift. 2026.09.14 is 90 days before
// it and gets no note; 2026.09.13.1 is 91 days, so a trailing build number still parses. A future
// date, an impossible day like February 30th, text not in year.month.day form and empty text all
// give -1 and no note.
TEST(YtDlpErrors, AgeNoteAfterNinetyDays)
{
    const QDate today(2026, 12, 13);
    const struct {
        const char* version;
        qint64 days;
        const char* note;
    } cases[] = {
        {"2023.03.04", 1380,
         "yt-dlp 2023.03.04 is 1380 days old; sites change often, and a newer one may read this page"},
        {"2026.09.14", 90, ""},
        {"2026.09.13.1", 91,
         "yt-dlp 2026.09.13.1 is 91 days old; sites change often, and a newer one may read this page"},
        {"2026.12.13", 0, ""},
        {"2027.01.01", -1, ""},
        {"2023.02.30", -1, ""},
        {"1.2.3", -1, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionAgeDays(QString::fromLatin1(c.version), today), c.days) << c.version;
        EXPECT_EQ(VersionAgeNote(QString::fromLatin1(c.version), today), QLatin1String(c.note)) << c.version;
    }
}

}  // namespace
