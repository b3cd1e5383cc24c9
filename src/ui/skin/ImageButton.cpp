#include "ui/skin/ImageButton.h"

#include "ui/skin/ResourceIds.h"

#include <QBitmap>
#include <QPainter>

CImageButton::CImageButton(QWidget* parent) : QAbstractButton(parent)
{
    m_crColors.fill(Qt::black);
}

int CImageButton::SetSkinBitmap(const QPixmap& bitmap, const QColor& transparent)
{
    if (bitmap.isNull()) {
        m_bitmap = {};
        return 1;
    }
    m_bitmap = bitmap;
    m_bitmap.setMask(bitmap.createMaskFromColor(transparent));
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
    const QPixmap picture(CursorResourcePath(cursorId));
    if (picture.isNull())
        m_hCursor = QCursor(Qt::PointingHandCursor);
    else
        m_hCursor = QCursor(picture, 5, 2);
    setCursor(*m_hCursor);
}

QSize CImageButton::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(28, 28) : m_bitmap.size();
}

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_crColors[BTNST_COLOR_BK_OUT]);
    if (!m_bitmap.isNull()) {
        QPoint at((width() - m_bitmap.width()) / 2, (height() - m_bitmap.height()) / 2);
        if (isDown())
            at += QPoint(1, 1);
        painter.drawPixmap(at, m_bitmap);
    }
    PaintBorder(painter, rect());
}

int CImageButton::PaintBorder(QPainter&, const QRect&)
{
    return 0;
}
