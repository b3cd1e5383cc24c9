#pragma once

#include <QRect>

class QColor;
class QPainter;

// The three-line frame of the skin's text boxes. A framed control's widget
// covers its text area (client rectangle) grown by kFrameOutside on every
// side, so all three rings fall on the control's own pixels.
inline constexpr int kFrameOutside = 2;

// The widget geometry for a text area at `client` (parent coordinates).
inline QRect FramedGeometry(const QRect& client)
{
    return client.adjusted(-kFrameOutside, -kFrameOutside, kFrameOutside, kFrameOutside);
}

// Paints the rings in the painter's coordinates: (127,127,127) on the
// outermost pixels of `client`, white one pixel outside it, (63,63,63) two
// pixels outside it.
void PaintEditFrame(QPainter& painter, const QRect& client);

// Fills the one-pixel ring along the inside of `outer` with `colour`. Filled,
// not stroked, so that at any device pixel ratio the ring covers exactly its
// device pixels (a one-pixel pen at 2x straddles two half pixels).
void PaintRing(QPainter& painter, const QRect& outer, const QColor& colour);
