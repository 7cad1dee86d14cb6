#pragma once
// Small glyphs drawn as paths: a key and a turning arrow, in a unit box.
#include <QPainterPath>
#include <QRectF>

namespace velmora::BoardGlyphs {
// A filled key inside the box (head ring on the left, bit on the right).
QPainterPath key(const QRectF& box);
// A filled arrow bending up and to the right.
QPainterPath turnArrow(const QRectF& box);
}  // namespace velmora::BoardGlyphs
