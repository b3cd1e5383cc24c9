#include "ui/skin/ImageButton.h"

#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    ResetColors();
    WatchWindow();
}

void ImageButton::ResetColors()
{
    const QPalette palette = QApplication::palette();
    for (std::size_t i = 0; i < kFaceColours; i += 2) {
        m_colours[i] = palette.color(QPalette::Button);
        m_colours[i + 1] = palette.color(QPalette::ButtonText);
    }
}

int ImageButton::SetSkinBitmap(const QPixmap& bitmap, const QColor& transparent)
{
    m_bitmap = {};
    if (bitmap.isNull()) {
        update();
        return 0;
    }
    if (bitmap.width() <= 0 || bitmap.height() <= 0)
        return 1;

    // Masked pixels become fully transparent, so they show the face colour.
    QImage face = bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
    if (face.isNull())
        return 2;
    const QRgb key = transparent.rgb() & RGB_MASK;
    for (int y = 0; y < face.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(face.scanLine(y));
        for (int x = 0; x < face.width(); ++x) {
            if ((line[x] & RGB_MASK) == key)
                line[x] = 0;
        }
    }
    // A 2x face on a screen between 1x and 2x is scaled down only now,
    // so that the masked edge blends into the face colour.
    m_bitmap = AtRatio(QPixmap::fromImage(face), devicePixelRatioF());
    if (m_bitmap.isNull())
        return 2;
    update();
    return 0;
}

void ImageButton::SetStateColor(FaceColour entry, const QColor& color)
{
    m_colours[static_cast<std::size_t>(entry)] = color;
}

void ImageButton::SetHoverCursor(int cursorId)
{
    m_cursor.reset();
    QPixmap picture;
    const qreal ratio = devicePixelRatioF();
    if (ratio > 1) {
        picture = QPixmap::fromImage(ReadPicture(TwiceSizePath(CursorResourcePath(cursorId))));
        picture.setDevicePixelRatio(2);
        picture = AtRatio(picture, ratio);
    }
    if (picture.isNull())
        picture = QPixmap::fromImage(ReadPicture(CursorResourcePath(cursorId)));
    if (picture.isNull()) {
        unsetCursor();
        return;
    }
    // The fingertip. X11's cursors take the hot spot in the picture's own
    // pixels, which Qt passes on unscaled, so it is given in those there.
    QPointF hotSpot(5, 2);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        hotSpot *= picture.devicePixelRatio();
    m_cursor = QCursor(picture, qRound(hotSpot.x()), qRound(hotSpot.y()));
    setCursor(*m_cursor);
}

QSize ImageButton::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(28, 28) : FaceSize();
}

void ImageButton::paintEvent(QPaintEvent*)
{
    m_pressed = isDown();
    m_focused = hasFocus();
    m_disabled = !isEnabled();

    QPainter painter(this);
    const QRect item = rect();
    PaintBackground(painter, item);
    if (!m_bitmap.isNull())
        PaintBitmap(painter, item, m_pressed);
    PaintBorder(painter, item);
}

void ImageButton::PaintBackground(QPainter& painter, const QRect& rect)
{
    FaceColour entry = FaceColour::BackgroundOut;
    if (m_hovering || m_pressed)
        entry = FaceColour::BackgroundIn;
    else if (m_focused)
        entry = FaceColour::BackgroundFocus;
    painter.fillRect(rect, m_colours[static_cast<std::size_t>(entry)]);
}

void ImageButton::PaintBitmap(QPainter& painter, const QRect& rect, bool pressed)
{
    painter.drawPixmap(PlaceImage(rect, pressed, FaceSize()).topLeft(), m_bitmap);
}

QSize ImageButton::FaceSize() const
{
    return m_bitmap.deviceIndependentSize().toSize();
}

QRect ImageButton::PlaceImage(const QRect& rect, bool pressed, const QSize& image) const
{
    QRect place(rect.topLeft(), image);
    place.translate((rect.width() - image.width()) / 2, (rect.height() - image.height()) / 2);
    if (pressed)
        place.translate(m_pressShift);
    return place;
}

// A thin sunken edge while pressed, a thin raised one while pointed at.
void ImageButton::PaintBorder(QPainter& painter, const QRect& rect)
{
    if (!m_border || (!m_pressed && !m_hovering))
        return;
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor topLeft = m_pressed ? shadow : light;
    const QColor bottomRight = m_pressed ? light : shadow;
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void ImageButton::SetHover(bool hover)
{
    if (m_hovering == hover)
        return;
    m_hovering = hover;
    update();
}

void ImageButton::EndHover()
{
    if (m_flat)
        SetHover(false);
}

void ImageButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // A drag begun elsewhere does not light the button up.
    if (m_flat && !(QApplication::mouseButtons() & Qt::LeftButton))
        SetHover(true);
}

void ImageButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    EndHover();
}

void ImageButton::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    if (!m_flat)
        return;
    if ((event->buttons() & Qt::LeftButton) && !m_hovering)
        return;
    SetHover(rect().contains(event->position().toPoint()));
}

void ImageButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    EndHover();
}

void ImageButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            FocusNextTabStop();
            EndHover();
        }
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            EndHover();
        break;
    case QEvent::ApplicationPaletteChange:
        OnSysColorChange();
        break;
    case QEvent::ParentChange:
        WatchWindow();
        break;
    default:
        break;
    }
}

// The system colours changed: the faces follow them, the colours set by
// SetStateColor are gone.
void ImageButton::OnSysColorChange()
{
    ResetColors();
    update();
}

// Qt tells only top-level windows of a change of the application palette;
// a button inside a window listens to its window.
void ImageButton::WatchWindow()
{
    QWidget* top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top != this)
        top->installEventFilter(this);
}

bool ImageButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::ApplicationPaletteChange)
        OnSysColorChange();
    return QAbstractButton::eventFilter(watched, event);
}

// The next control after this one in its parent's tab order that can take
// the focus, wrapping around; the parent itself when there is none. Moved
// whether or not this button had the focus.
void ImageButton::FocusNextTabStop()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
        if (parent->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(parent)
            && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    parent->setFocus(Qt::OtherFocusReason);
}
