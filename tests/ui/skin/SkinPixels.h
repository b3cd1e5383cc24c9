#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <ostream>

// Colours in failure messages as (r,g,b,a).
inline void PrintTo(const QColor& colour, std::ostream* out)
{
    *out << '(' << colour.red() << ',' << colour.green() << ',' << colour.blue() << ','
         << colour.alpha() << ')';
}

// What the skin's frame looks like, from the outside in.
inline const std::array<QColor, 3> kRingsOutsideIn = {QColor(63, 63, 63), QColor(255, 255, 255),
                                                      QColor(127, 127, 127)};

// Every pixel of the three one-pixel rings inside `outer` against the
// expected colours; empty when all match, else the first mismatch.
inline QString RingMismatch(const QImage& image, const QRect& outer)
{
    for (int ring = 0; ring < 3; ++ring) {
        const QRect r = outer.adjusted(ring, ring, -ring, -ring);
        const QColor want = kRingsOutsideIn[static_cast<std::size_t>(ring)];
        for (int x = r.left(); x <= r.right(); ++x) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const bool onEdge = x == r.left() || x == r.right() || y == r.top() || y == r.bottom();
                if (!onEdge)
                    continue;
                const QColor got = image.pixelColor(x, y);
                if (got != want)
                    return QStringLiteral("ring %1 at (%2,%3) is %4, not %5")
                        .arg(ring + 1).arg(x).arg(y).arg(got.name(), want.name());
            }
        }
    }
    return {};
}

// How many pixels of `image` have exactly this colour.
inline int CountColour(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}
