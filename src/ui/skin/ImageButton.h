#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QCursor>
#include <QPixmap>

#include <array>
#include <optional>

class QPainter;

// A flat push button that draws itself: a face colour per state, a picture
// with one colour masked out, centred and shifted while pressed, and a border
// that subclasses replace.
class CImageButton : public QAbstractButton {
    Q_OBJECT
public:
    // Face colour entries: 0 background pointed at or pressed, 1 its text,
    // 2 background normal, 3 its text, 4 background focused, 5 its text.
    enum { BTNST_COLOR_BK_IN = 0, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT,
           BTNST_COLOR_BK_FOCUS, BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };

    explicit CImageButton(QWidget* parent = nullptr);

    // Takes the picture as the button's face; pixels of `transparent` are
    // masked out. 0 on success, 1 when the picture cannot be read, 2 when
    // the mask cannot be made.
    int SetSkinBitmap(const QPixmap& bitmap, const QColor& transparent);
    // Stores a face colour; no repaint.
    void SetStateColor(int index, const QColor& color);
    // The cursor shown while the mouse is over the button (a cursor id).
    void SetHoverCursor(int cursorId);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the border over the face and picture; returns 0.
    virtual int PaintBorder(QPainter& painter, const QRect& rect);

    std::array<QColor, BTNST_MAX_COLORS> m_crColors;
    QPixmap m_bitmap;
    std::optional<QCursor> m_hCursor;
};
