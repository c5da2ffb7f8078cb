/*
 * Turns a skin picture into a window shape. OutlineVertices scans each row's edge columns for the
 * first non-key pixel. OutlineRegion turns the resulting polygon into one run per row and merges
 * the runs into rectangles. The vertex order is left side top to bottom, then right side bottom to
 * top.
 */
#include "WindowOutline.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vellora {

namespace {

bool isKey(const QImage& picture, int x, int y)
{
    // Alpha is masked off, so only the RGB value is compared with the key.
    return (picture.pixel(x, y) & 0xFFFFFF) == kOutlineColourKey;
}

} // namespace

QPolygon OutlineVertices(const QImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0)
        return {};
    // Left vertices fill the buffer from the front, right ones from the back.
    std::vector<QPoint> buffer(static_cast<std::size_t>(2 * h));
    std::size_t left = 0;
    std::size_t right = buffer.size();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x <= std::min(9, w - 1); ++x) {
            if (!isKey(picture, x, y)) {
                buffer[left++] = QPoint(x, y);
                break;
            }
        }
        // The bound w - 11 gives eleven columns; in narrow pictures both scans are clamped and may
        // pick the same pixel.
        for (int x = w - 1; x >= std::max(0, w - 11); --x) {
            if (!isKey(picture, x, y)) {
                buffer[--right] = QPoint(x, y);
                break;
            }
        }
    }
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(left + buffer.size() - right));
    for (std::size_t i = 0; i < left; ++i)
        polygon << buffer[i];
    for (std::size_t i = right; i < buffer.size(); ++i)
        polygon << buffer[i];
    return polygon;
}

QRegion OutlineRegion(const QPolygon& vertices, const QSize& size)
{
    const QRect whole(QPoint(0, 0), size);
    if (vertices.isEmpty())
        return QRegion(whole);
    // The polygon is monotone in y (the left vertices descend, the right ones climb), so each row meets it
    // in one run: from the least to the greatest x where its edges cross the row.
    std::vector<std::optional<std::pair<double, double>>> rows(
        static_cast<std::size_t>(std::max(0, size.height())));
    auto mark = [&](int y, double x) {
        if (y < 0 || y >= size.height())
            return;
        auto& run = rows[static_cast<std::size_t>(y)];
        // A row keeps only its least and greatest x, so each crossing can only widen the run.
        run = run ? std::pair(std::min(run->first, x), std::max(run->second, x)) : std::pair(x, x);
    };
    const qsizetype n = vertices.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPoint a = vertices[i];
        const QPoint b = vertices[(i + 1) % n];
        // The interpolation below would divide by zero for a flat edge, so its two end points are
        // marked instead.
        if (a.y() == b.y()) {
            mark(a.y(), a.x());
            mark(b.y(), b.x());
            continue;
        }
        const int y0 = std::min(a.y(), b.y());
        const int y1 = std::max(a.y(), b.y());
        for (int y = y0; y <= y1; ++y)
            mark(y, a.x() + double(b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()));
    }
    QList<QRect> rects;
    for (int y = 0; y < size.height(); ++y) {
        const auto& run = rows[static_cast<std::size_t>(y)];
        if (!run)
            continue;
        // Rounds to the nearest pixel; the run includes both ends because QRect(QPoint, QPoint) is
        // inclusive.
        const int x0 = static_cast<int>(std::lround(run->first));
        const int x1 = static_cast<int>(std::lround(run->second));
        QRect row(QPoint(x0, y), QPoint(x1, y));
        // Rows with the same run make one rectangle.
        if (!rects.isEmpty() && rects.back().left() == x0 && rects.back().right() == x1
            && rects.back().bottom() == y - 1)
            rects.back().setBottom(y);
        else
            rects << row;
    }
    QRegion region;
    region.setRects(rects.constData(), static_cast<int>(rects.size()));
    // Clipping keeps vertices outside the given size from growing the shape past the window.
    return region.intersected(whole);
}

} // namespace vellora
