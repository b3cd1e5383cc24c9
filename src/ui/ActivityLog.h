#pragma once

#include <QColor>
#include <QList>
#include <QTextCharFormat>
#include <QTextEdit>

class QAction;
class QTextCursor;

// The activity log: read-only rich text that only grows at its end, except
// for the tail, a rewritable stretch at the very end that holds a live
// figure. Text goes in with the current format (colour, bold, link); every
// write restores the normal colour and turns links off, but leaves bold as
// it is. Framed by the skin's three rings.
class ActivityLog : public QTextEdit {
    Q_OBJECT
public:
    static inline const QColor kBackground{80, 80, 80};
    static inline const QColor kNormalText{180, 180, 180};
    static inline const QColor kWhiteText{255, 255, 255};

    explicit ActivityLog(QWidget* parent = nullptr);

    // Adds text at the end; the end becomes the new tail start.
    void Append(const QString& text);
    // Adds a whole line in the normal colour above the unfinished last line
    // (at the end when the last line is finished): an entry being written
    // and its live figure go on below it.
    void InsertLine(const QString& line);
    // Replaces the tail by text; the tail start stays.
    void ReplaceTail(const QString& text);
    // The tail, and the text inserted next, in white.
    void SetTailWhite();
    // The tail, and the text inserted next, a link and not bold.
    void SetTailLink();

    // Shown under the text's own commands (Copy, Select All) in the
    // context menu; the caller owns them.
    void SetMenuActions(const QList<QAction*>& actions) { m_menuActions = actions; }

    // The format that the next inserted text takes.
    const QTextCharFormat& CurrentFormat() const { return m_format; }

    // Start of the tail, in characters of the text (line feeds count one).
    int TailStart() const { return m_tailStart; }

signals:
    // The left button went down on a link covering [start, end).
    void LinkPressed(int start, int end);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int TextLength() const;
    QTextCursor TailCursor() const;
    void FormatTail(const QTextCharFormat& change);
    // Scrolls one line below `top`, the view's position before the write.
    void FinishWrite(int top);
    int LineHeight() const;
    // The link around character position `at`, or an empty range.
    std::pair<int, int> LinkRangeAt(int at) const;

    QTextCharFormat m_format;
    int m_tailStart = 0;
    QList<QAction*> m_menuActions;
};
