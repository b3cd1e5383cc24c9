// The activity log's writing operations, seen through its document.
#include "ui/LogRuns.h"
#include "ui/ActivityLog.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QtMath>

namespace {

const QColor kNormal = ActivityLog::kNormalText;
const QColor kWhite = ActivityLog::kWhiteText;

// One call on the log. White and Link ignore text.
struct Op {
    enum Kind { Append, Replace, White, Link, InsertLine } kind;
    QString text;
};

// runs are the document's expected runs after ops: text, colour and two flags, the last being the
// link flag.
struct LogCase {
    const char* name;
    std::vector<Op> ops;
    std::vector<LogRun> runs;
    // Where the replaceable tail begins. After an Append it is the document's end; after a Replace
    // it is the start of the replaced text. In WhiteAppendThenNormal, 18 + 12 + 11 characters put
    // it at 41.
    int tailStart;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const LogCase& logCase, std::ostream* out)
{
    *out << logCase.name;
}

class LogSequenceTest : public ::testing::TestWithParam<LogCase> {};

void Apply(ActivityLog& log, const std::vector<Op>& ops)
{
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::Append: log.Append(op.text); break;
        case Op::Replace: log.ReplaceTail(op.text); break;
        case Op::White: log.SetTailWhite(); break;
        case Op::Link: log.SetTailLink(); break;
        case Op::InsertLine: log.InsertLine(op.text); break;
        }
    }
}

TEST_P(LogSequenceTest, TextColourWeightAndLinks)
{
    ActivityLog log;
    Apply(log, GetParam().ops);
    EXPECT_EQ(LogRuns(*log.document()), GetParam().runs);
    EXPECT_EQ(log.TailStart(), GetParam().tailStart);
    // Every write leaves the normal colour and no link for what follows.
    if (!GetParam().ops.empty() && GetParam().ops.back().kind <= Op::Replace) {
        EXPECT_EQ(log.CurrentFormat().foreground().color(), kNormal);
        EXPECT_FALSE(log.CurrentFormat().isAnchor());
    }
}

// Each case's name field becomes its test name, for example
// Sequences/LogSequenceTest.TextColourWeightAndLinks/WhiteAppendThenNormal.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LogSequenceTest,
    ::testing::Values(
        LogCase{"WhiteAppendThenNormal",
                {{Op::White, {}}, {Op::Append, "Tamble Downloader\n"}, {Op::White, {}},
                 {Op::Append, "Version 1.0\n"}, {Op::Append, "Started...\n"}},
                {{"Tamble Downloader\nVersion 1.0\n", kWhite, true, false},
                 {"Started...\n", kNormal, true, false}},
                41},
        LogCase{"LiveFigureReplacesOnlyItself",
                {{Op::Append, "Downloading... "}, {Op::White, {}}, {Op::Replace, "0.1M"},
                 {Op::White, {}}, {Op::Replace, "12.3M"}, {Op::Append, " Done\n"}},
                {{"Downloading... ", kNormal, true, false},
                 {"12.3M", kWhite, true, false},
                 {" Done\n", kNormal, true, false}},
                26},
        LogCase{"ReplaceKeepsTheFormatOfWhatItReplaces",
                {{Op::Append, "x"}, {Op::White, {}}, {Op::Replace, "1"}, {Op::Replace, "2"}},
                {{"x", kNormal, true, false}, {"2", kWhite, true, false}},
                1},
        LogCase{"ReplaceOnAnEmptyTailInsertsThenReplaces",
                {{Op::Append, "a"}, {Op::Replace, "b"}, {Op::Replace, "c"}},
                {{"ac", kNormal, true, false}},
                1},
        LogCase{"LinkIsNotBoldAndBoldNeverComesBack",
                {{Op::Append, "News\n"}, {Op::Link, {}}, {Op::Append, "http://a.example/\n"},
                 {Op::Append, "plain"}, {Op::White, {}}, {Op::Append, "white"}},
                {{"News\n", kNormal, true, false},
                 {"http://a.example/\n", kNormal, false, true},
                 {"plain", kNormal, false, false},
                 {"white", kWhite, false, false}},
                33},
        LogCase{"EmptyAppendMovesOnlyTheTail",
                {{Op::Append, "abc"}, {Op::White, {}}, {Op::Replace, "9"}, {Op::Append, ""},
                 {Op::Replace, "d"}},
                {{"abc", kNormal, true, false}, {"9", kWhite, true, false},
                 {"d", kNormal, true, false}},
                4},
        // A line added while an entry is being written goes above its
        // unfinished line; the live figure goes on replacing only itself.
        LogCase{"LineAboveAnUnfinishedLine",
                {{Op::Append, "Started...\nDownloading... "}, {Op::White, {}}, {Op::Replace, "0.1M"},
                 {Op::InsertLine, "Queued: b"}, {Op::White, {}}, {Op::Replace, "0.2M"}, {Op::Append, " Done\n"}},
                {{"Started...\nQueued: b\nDownloading... ", kNormal, true, false},
                 {"0.2M", kWhite, true, false},
                 {" Done\n", kNormal, true, false}},
                46},
        LogCase{"LineAfterAFinishedLineIsAtTheEnd",
                {{Op::Append, "Started...\n"}, {Op::InsertLine, "Queued: b"}, {Op::Append, "Getting info..."}},
                {{"Started...\nQueued: b\nGetting info...", kNormal, true, false}},
                36},
        LogCase{"LineInsertedIsNormalWhateverComesNext",
                {{Op::Append, "x"}, {Op::White, {}}, {Op::InsertLine, "Queued: b"}, {Op::Replace, "1"}},
                {{"Queued: b\nx", kNormal, true, false}, {"1", kWhite, true, false}},
                11},
        LogCase{"WhiteOnATailColoursItInPlace",
                {{Op::Append, "a"}, {Op::Replace, "bc"}, {Op::White, {}}},
                {{"a", kNormal, true, false}, {"bc", kWhite, true, false}},
                1}),
    [](const auto& info) { return std::string(info.param.name); });

// Appended text is never scanned for addresses: links come only from SetTailLink.
TEST(LogTest, NoAddressIsMadeALinkOnItsOwn)
{
    ActivityLog log;
    log.Append("see http://www.example.com/ and www.example.org\n");
    for (const LogRun& run : LogRuns(*log.document()))
        EXPECT_FALSE(run.link) << run;
}

// A shown log small enough that ten three-line writes overflow it, so the scroll bar has room to
// move.
class LogScrollTest : public ::testing::Test {
protected:
    LogScrollTest()
    {
        log.resize(336, 134);
        log.show();
        // Three lines per write: the view falls behind the end.
        for (int i = 0; i < 10; ++i)
            log.Append(QStringLiteral("line %1\nline\nline\n").arg(i));
    }
    int Scrolled() const { return log.verticalScrollBar()->value(); }
    // Every line is in one font; the first line stands for all.
    int Step() const
    {
        const QTextBlock first = log.document()->firstBlock();
        // qCeil turns the layout's fractional height into the scroll bar's whole units, giving one
        // line's height as the step.
        return qCeil(log.document()->documentLayout()->blockBoundingRect(first).height());
    }

    ActivityLog log;
};

TEST_F(LogScrollTest, EachWriteScrollsOneLine)
{
    // More than three lines must be left to scroll, or the expected moves would be capped at the
    // maximum.
    ASSERT_GT(log.verticalScrollBar()->maximum(), Scrolled() + 3 * Step());
    int before = Scrolled();
    // A write with two line feeds still moves the view by a single line, and so does the
    // ReplaceTail below, which has none.
    log.Append("two\nline feeds\n");
    EXPECT_EQ(Scrolled(), before + Step());
    before = Scrolled();
    log.ReplaceTail("figure");
    EXPECT_EQ(Scrolled(), before + Step());
}

TEST_F(LogScrollTest, UserSelectionIsDroppedByTheNextWrite)
{
    // Selects characters 2 to 8 as a user would. The next write must clear the selection and still
    // append at the end, not over it.
    QTextCursor selection(log.document());
    selection.setPosition(2);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    log.setTextCursor(selection);
    log.Append("more");
    EXPECT_FALSE(log.textCursor().hasSelection());
    // The tenth write ended with "line\n", so "more" follows it directly.
    EXPECT_TRUE(log.toPlainText().endsWith("line\nmore"));
}

// Presses of each mouse button on a link, beside it and on plain text.
TEST(LogLinkTest, LeftPressOnALinkReportsItsRange)
{
    ActivityLog log;
    log.resize(336, 134);
    log.show();
    log.Append("News: ");
    log.SetTailLink();
    log.Append("http://www.example.com/a\n");
    log.Append("plain text\n");
    // "News: " is six characters and the address is 24, so the link covers 6 to 30.
    const int linkStart = 6;
    const int linkEnd = linkStart + 24;

    QSignalSpy pressed(&log, &ActivityLog::LinkPressed);
    // The caret rectangle's centre, moved 3 pixels right, lands inside the character that starts
    // at position rather than on its edge.
    auto pointAt = [&](int position) {
        QTextCursor cursor(log.document());
        cursor.setPosition(position);
        return log.cursorRect(cursor).center() + QPoint(3, 0);
    };

    // None of these may report: a right press on the link, a move over it, a left press past its
    // end, and one on the plain "News".
    QTest::mouseClick(log.viewport(), Qt::RightButton, {}, pointAt(linkStart + 3));
    QTest::mouseMove(log.viewport(), pointAt(linkStart + 5));
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, pointAt(linkEnd + 3));
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, pointAt(2));
    EXPECT_EQ(pressed.count(), 0);

    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, pointAt(linkStart + 10));
    ASSERT_EQ(pressed.count(), 1);
    // The signal carries the link's start and end, not the pressed position 16.
    EXPECT_EQ(pressed.front(), (QList<QVariant>{linkStart, linkEnd}));
}

}  // namespace
