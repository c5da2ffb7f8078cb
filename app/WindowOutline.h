// The outline of a skinned window, cut from its background picture: magenta (RGB FF00FF) pixels near the
// left and right edges lie outside. Only the first ten columns from the left and eleven from the right are
// looked at; magenta deeper inside the picture does not cut the outline.
#pragma once

#include <QColor>
#include <QPolygon>
#include <QRegion>

class QImage;

namespace vellora {

inline constexpr QRgb kOutlineColourKey = 0xFF00FF;

// The outline's vertices: per row the first non-magenta pixel of columns 0..9 (left) and of columns
// W-1 down to W-11 (right); the left ones from the top row down, then the right ones from the bottom row
// up. A row whose scanned pixels are all magenta adds no vertex on that side.
QPolygon OutlineVertices(const QImage& picture);

// The pixels inside the outline: each row from the polygon's left boundary to its right boundary, vertex
// pixels included; rows between vertices follow the straight edges joining them. A polygon without
// vertices (a picture magenta at every scanned pixel) gives the whole rectangle, so the window never
// vanishes.
QRegion OutlineRegion(const QPolygon& vertices, const QSize& size);

} // namespace vellora
