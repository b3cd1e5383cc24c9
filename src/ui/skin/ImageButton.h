#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include <array>
#include <cstddef>
#include <optional>

class QPainter;

// A flat push button that draws itself: a face colour per state, a picture
// with one colour masked out, centred and shifted while pressed, and a border
// that subclasses replace. It lights up (face colour entry 0) while the mouse
// is over it and shows its own cursor there.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    // Face colours: background and text while pointed at or pressed,
    // normal, and focused.
    enum class FaceColour { BackgroundIn, TextIn, BackgroundOut, TextOut, BackgroundFocus, TextFocus };
    static constexpr std::size_t kFaceColours = 6;

    explicit ImageButton(QWidget* parent = nullptr);

    // Takes the picture as the button's face; pixels of `transparent` are
    // masked out and show the face colour. A null picture removes the face.
    // A picture drawn for a higher device pixel ratio than the button's
    // screen (2x on a 150% screen) is scaled down after masking.
    // 0 on success, 1 when the picture has no size, 2 when the mask cannot be
    // made; the button then has no face.
    int SetSkinBitmap(const QPixmap& bitmap, const QColor& transparent);
    // Stores a face colour; no repaint.
    void SetStateColor(FaceColour entry, const QColor& color);
    // The cursor shown while the mouse is over the button: cursor resource
    // `cursorId` with its hot spot on the pointing finger's tip. A missing
    // resource leaves the default cursor.
    void SetHoverCursor(int cursorId);

    bool IsHovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Fills the face with the colour of the current state.
    virtual void PaintBackground(QPainter& painter, const QRect& rect);
    // Draws the border over the face and picture.
    virtual void PaintBorder(QPainter& painter, const QRect& rect);
    // Draws the face picture at its own (device-independent) size where
    // PlaceImage puts it.
    virtual void PaintBitmap(QPainter& painter, const QRect& rect, bool pressed);
    // The face picture's size in device-independent pixels, which a 2x
    // picture covers with twice as many pixels.
    QSize FaceSize() const;
    // Where a picture of `image` size goes in `rect`: centred, moved by the
    // press shift while pressed. Halves round toward zero, so a picture
    // larger than the button starts at a negative offset and is clipped.
    QRect PlaceImage(const QRect& rect, bool pressed, const QSize& image) const;

    std::array<QColor, kFaceColours> m_colours;
    QPoint m_pressShift{1, 1};
    bool m_flat = true;
    bool m_border = true;
    bool m_hovering = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_disabled = false;
    QPixmap m_bitmap;
    std::optional<QCursor> m_cursor;

private:
    // The top-level window, which alone hears of system colour changes.
    QPointer<QWidget> m_watchedWindow;

    void ResetColors();
    void OnSysColorChange();
    void WatchWindow();
    void SetHover(bool hover);
    void EndHover();
    void FocusNextTabStop();
};
