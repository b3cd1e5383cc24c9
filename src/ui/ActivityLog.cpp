/*
 * A read-only QTextEdit that shows the job's log, paints its own frame and scrolls by one line per
 * write. Append, InsertLine and ReplaceTail all insert with m_format and end in FinishWrite, which
 * scrolls and drops the colour and link from m_format. Append moves m_tailStart to the new end,
 * ReplaceTail rewrites everything from there on, and InsertLine shifts it past a line put above.
 * SetTailWhite and SetTailLink restyle the tail and the text that follows it. A left press on a
 * link emits LinkPressed with the link's merged range.
 */
#include "ui/ActivityLog.h"

#include "ui/skin/EditFrame.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace {

// The viewport sits inside all three rings.
constexpr int kViewportInset = kFrameOutside + 1;

}  // namespace

ActivityLog::ActivityLog(QWidget* parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The margins keep the viewport inside the frame that event paints, kFrameOutside plus one
    // pixel in.
    setViewportMargins(kViewportInset, kViewportInset, kViewportInset, kViewportInset);
    // Scroll bars stay hidden; FinishWrite sets the scroll position itself.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(false);
    setAcceptDrops(false);
    setUndoRedoEnabled(false);

    QPalette colours = palette();
    colours.setColor(QPalette::Base, kBackground);
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::Text, kNormalText);
    setPalette(colours);

    setReadOnly(true);
    // Read-only still takes the focus by Tab and click, so the text can be copied.
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // Bold is the starting weight, and FinishWrite never resets it; only SetTailLink sets Normal.
    m_format.setFontWeight(QFont::Bold);
    m_format.setForeground(kNormalText);
}

int ActivityLog::TextLength() const
{
    // characterCount includes the document's final paragraph separator, so an empty log gives 0.
    return document()->characterCount() - 1;
}

QTextCursor ActivityLog::TailCursor() const
{
    QTextCursor cursor(document());
    // The selection runs from the tail start to the end; it is empty when nothing follows the last
    // Append.
    cursor.setPosition(m_tailStart);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    return cursor;
}

void ActivityLog::Append(const QString& text)
{
    // The position is read before the caret moves, because moving it to the end scrolls the view.
    const int top = verticalScrollBar()->value();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Whatever the user had selected is dropped.
    setTextCursor(cursor);
    QTextCharFormat format = m_format;
    if (format.isAnchor())
        format.setAnchorHref(text);
    cursor.insertText(text, format);
    // The appended text becomes fixed: the tail starts after it and is empty.
    m_tailStart = TextLength();
    FinishWrite(top);
}

void ActivityLog::InsertLine(const QString& line)
{
    const int top = verticalScrollBar()->value();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Insertion goes at the start of the last block, above the unfinished last line; when the text
    // ends with a line feed that block is empty, so the line lands at the end.
    cursor.movePosition(QTextCursor::StartOfBlock);
    const int at = cursor.position();
    QTextCharFormat format = m_format;
    // The inserted line is always plain, whatever white or link state is pending.
    format.setForeground(kNormalText);
    format.setAnchor(false);
    format.clearProperty(QTextFormat::AnchorHref);
    format.setFontUnderline(false);
    const QString text = line + QLatin1Char('\n');
    cursor.insertText(text, format);
    // A tail at or after the insertion point shifts by the line and its line feed: with a tail at
    // 50 and "abc" inserted at 40, it moves to 54.
    if (m_tailStart >= at)
        m_tailStart += static_cast<int>(text.size());
    // The next text goes on where it would have gone.
    const QTextCharFormat next = m_format;
    FinishWrite(top);
    // FinishWrite cleared colour and link; restoring the saved format keeps a pending SetTailWhite
    // or SetTailLink for the next text.
    m_format = next;
}

void ActivityLog::ReplaceTail(const QString& text)
{
    const int top = verticalScrollBar()->value();
    QTextCursor cursor = TailCursor();
    QTextCharFormat format = m_format;
    if (cursor.hasSelection()) {
        // The new text takes the format of what it replaces.
        QTextCursor first(document());
        // charFormat gives the format of the character before the cursor, so position m_tailStart
        // + 1 yields the first tail character's format.
        first.setPosition(m_tailStart + 1);
        format = first.charFormat();
    }
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    // With an empty tail this simply appends at the end in m_format. m_tailStart does not move, so
    // repeated calls rewrite the same stretch.
    cursor.insertText(text, format);
    FinishWrite(top);
}

void ActivityLog::SetTailWhite()
{
    QTextCharFormat change;
    change.setForeground(kWhiteText);
    FormatTail(change);
}

void ActivityLog::SetTailLink()
{
    QTextCharFormat change;
    change.setAnchor(true);
    change.setFontUnderline(true);
    change.setFontWeight(QFont::Normal);
    FormatTail(change);
}

void ActivityLog::FormatTail(const QTextCharFormat& change)
{
    QTextCursor tail = TailCursor();
    if (tail.hasSelection()) {
        QTextCharFormat withHref = change;
        // A link's target is the tail's own text.
        if (change.isAnchor())
            withHref.setAnchorHref(tail.selectedText());
        tail.mergeCharFormat(withHref);
    }
    // Merging into m_format as well makes text written next continue the change, until FinishWrite
    // clears it.
    m_format.merge(change);
}

void ActivityLog::FinishWrite(int top)
{
    // One line per write, however many lines the write added (moving the
    // caret to the end scrolls on its own; that is undone here).
    verticalScrollBar()->setValue(top + LineHeight());
    // Colour, link and underline are reset after every write; weight is left alone.
    m_format.setForeground(kNormalText);
    m_format.setAnchor(false);
    m_format.clearProperty(QTextFormat::AnchorHref);
    m_format.setFontUnderline(false);
}

int ActivityLog::LineHeight() const
{
    // Every line of the log is in the same font.
    const QTextLayout* layout = document()->firstBlock().layout();
    if (layout && layout->lineCount() > 0)
        return qCeil(layout->lineAt(0).height());
    // The first block may not be laid out yet; font metrics then give the height.
    return fontMetrics().lineSpacing();
}

std::pair<int, int> ActivityLog::LinkRangeAt(int at) const
{
    const QTextBlock block = document()->findBlock(at);
    int start = -1;
    int end = -1;
    QString href;
    // Adjacent fragments that are links with the same target merge into one range. For fragments
    // [10,15) and [15,20) with one target, an at of 17 gives {10,20}.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const int from = fragment.position();
        const int to = from + fragment.length();
        const bool sameLink = format.isAnchor() && start >= 0 && from == end &&
                              format.anchorHref() == href;
        if (sameLink) {
            end = to;
            continue;
        }
        // Once a range that ends after at is complete, later fragments cannot change the answer.
        if (start >= 0 && at < end)
            break;
        if (format.isAnchor()) {
            start = from;
            end = to;
            href = format.anchorHref();
        } else {
            start = end = -1;
        }
    }
    // A position outside every link gives {0,0}, which the caller reads as empty.
    if (start < 0 || at < start || at >= end)
        return {0, 0};
    return {start, end};
}

void ActivityLog::mousePressEvent(QMouseEvent* event)
{
    // The base class handles selection and focus first; the link check only adds the signal.
    QTextEdit::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Adding the scroll offsets turns the viewport position into document coordinates, which
    // hitTest expects.
    const QPointF inDocument =
        event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // ExactHit returns -1 when the press is not on text.
    const int at = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    if (at < 0)
        return;
    const auto [start, end] = LinkRangeAt(at);
    if (end > start)
        emit LinkPressed(start, end);
}

void ActivityLog::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard menu finds a link under the pointer in the document's
    // coordinates.
    const QPoint inDocument = event->pos() + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QMenu* menu = createStandardContextMenu(inDocument);
    if (!m_menuActions.isEmpty()) {
        menu->addSeparator();
        // The actions are only added; the caller keeps owning them.
        menu->addActions(m_menuActions);
    }
    menu->setObjectName(QStringLiteral("logMenu"));
    // popup does not block, so the menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool ActivityLog::event(QEvent* event)
{
    // The scroll area paints its own margins here; the viewport paints the text.
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        PaintEditFrame(painter, rect().adjusted(kFrameOutside, kFrameOutside, -kFrameOutside,
                                                -kFrameOutside));
        // The frame is painted on the widget itself; returning true keeps QTextEdit from handling
        // this paint.
        return true;
    }
    return QTextEdit::event(event);
}
