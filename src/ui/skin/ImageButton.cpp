#include "ui/skin/ImageButton.h"

#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

CImageButton::CImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    ResetColors();
    WatchWindow();
}

void CImageButton::ResetColors()
{
    const QPalette palette = QApplication::palette();
    for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
        m_crColors[static_cast<std::size_t>(i)] = palette.color(QPalette::Button);
        m_crColors[static_cast<std::size_t>(i + 1)] = palette.color(QPalette::ButtonText);
    }
}

int CImageButton::SetSkinBitmap(const QPixmap& bitmap, const QColor& transparent)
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
    m_bitmap = QPixmap::fromImage(face);
    if (m_bitmap.isNull())
        return 2;
    update();
    return 0;
}

void CImageButton::SetStateColor(int index, const QColor& color)
{
    if (index >= 0 && index < BTNST_MAX_COLORS)
        m_crColors[static_cast<std::size_t>(index)] = color;
}

void CImageButton::SetHoverCursor(int cursorId)
{
    m_hCursor.reset();
    const QPixmap picture = QPixmap::fromImage(ReadPicture(CursorResourcePath(cursorId)));
    if (picture.isNull()) {
        unsetCursor();
        return;
    }
    m_hCursor = QCursor(picture, 5, 2);
    setCursor(*m_hCursor);
}

QSize CImageButton::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(28, 28) : m_bitmap.size();
}

void CImageButton::paintEvent(QPaintEvent*)
{
    m_bPressed = isDown();
    m_bFocused = hasFocus();
    m_bDisabled = !isEnabled();

    QPainter painter(this);
    const QRect item = rect();
    PaintBackground(painter, item);
    if (!m_bitmap.isNull())
        PaintBitmap(painter, item, m_bPressed);
    PaintBorder(painter, item);
}

int CImageButton::PaintBackground(QPainter& painter, const QRect& rect)
{
    std::size_t entry = BTNST_COLOR_BK_OUT;
    if (m_bHover || m_bPressed)
        entry = BTNST_COLOR_BK_IN;
    else if (m_bFocused)
        entry = BTNST_COLOR_BK_FOCUS;
    painter.fillRect(rect, m_crColors[entry]);
    return 0;
}

void CImageButton::PaintBitmap(QPainter& painter, const QRect& rect, bool pressed)
{
    painter.drawPixmap(PlaceImage(rect, pressed, m_bitmap.size()).topLeft(), m_bitmap);
}

QRect CImageButton::PlaceImage(const QRect& rect, bool pressed, const QSize& image) const
{
    QRect place(rect.topLeft(), image);
    place.translate((rect.width() - image.width()) / 2, (rect.height() - image.height()) / 2);
    if (pressed)
        place.translate(m_ptPressShift);
    return place;
}

// A thin sunken edge while pressed, a thin raised one while pointed at.
int CImageButton::PaintBorder(QPainter& painter, const QRect& rect)
{
    if (!m_bBorder || (!m_bPressed && !m_bHover))
        return 0;
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor topLeft = m_bPressed ? shadow : light;
    const QColor bottomRight = m_bPressed ? light : shadow;
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    return 0;
}

void CImageButton::SetHover(bool hover)
{
    if (m_bHover == hover)
        return;
    m_bHover = hover;
    update();
}

void CImageButton::EndHover()
{
    if (m_bFlat)
        SetHover(false);
}

void CImageButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // A drag begun elsewhere does not light the button up.
    if (m_bFlat && !(QApplication::mouseButtons() & Qt::LeftButton))
        SetHover(true);
}

void CImageButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    EndHover();
}

void CImageButton::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    if (!m_bFlat)
        return;
    if ((event->buttons() & Qt::LeftButton) && !m_bHover)
        return;
    SetHover(rect().contains(event->position().toPoint()));
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    EndHover();
}

void CImageButton::changeEvent(QEvent* event)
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
void CImageButton::OnSysColorChange()
{
    ResetColors();
    update();
}

// Qt tells only top-level windows of a change of the application palette;
// a button inside a window listens to its window.
void CImageButton::WatchWindow()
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

bool CImageButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::ApplicationPaletteChange)
        OnSysColorChange();
    return QAbstractButton::eventFilter(watched, event);
}

// The next control after this one in its parent's tab order that can take
// the focus, wrapping around; the parent itself when there is none. Moved
// whether or not this button had the focus.
void CImageButton::FocusNextTabStop()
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
