/*
 * Shared painting helpers for the skin pictures. setScale sets a global scale, and blank then
 * allocates that many times more pixels per side. The device pixel ratio keeps painters in logical
 * units, so every drawing helper uses the same coordinates at any scale; pictures made before a
 * scale change keep the old scale. The drawing helpers save and restore the painter, so callers
 * keep their pen, brush and composition mode. The disc's sheen stops are shared with the SVG icon
 * writer.
 */
#include "draw.h"

#include "palette.h"

#include <QConicalGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace skin {

namespace {
// Physical pixels per logical pixel side; it stays 1 until setScale is called.
int g_scale = 1;
} // namespace

void setScale(int scale)
{
    g_scale = scale;
}

int scale()
{
    return g_scale;
}

QImage blank(int width, int height, const QColor& fill)
{
    // Painters on the picture work in its logical pixels; the picture holds scale x scale of its own.
    QImage image(width * g_scale, height * g_scale, QImage::Format_ARGB32_Premultiplied);
    // The ratio makes QPainter map logical coordinates onto the larger pixel grid: at scale 2,
    // blank(15, 13) holds 30 x 26 pixels that painters see as 15 x 13.
    image.setDevicePixelRatio(g_scale);
    image.fill(fill);
    return image;
}

void setLogicalPixel(QImage& image, int x, int y, QRgb colour)
{
    // Fills the whole scale x scale block for logical pixel (x, y), so per-pixel art stays crisp
    // at any scale.
    for (int dy = 0; dy < g_scale; ++dy)
        for (int dx = 0; dx < g_scale; ++dx)
            image.setPixel(x * g_scale + dx, y * g_scale + dy, colour);
}

void smooth(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QGradientStops discSheenStops()
{
    // Seven stops that start and end on the same colour, so the conical sweep shows no seam where
    // it wraps.
    return { { 0.00, QColor(0xE8, 0xEE, 0xF7) }, { 0.15, kColumn }, { 0.30, QColor(0xF4, 0xF7, 0xFB) },
        { 0.50, kMenu }, { 0.65, QColor(0xF0, 0xF4, 0xFA) }, { 0.82, kChecked },
        { 1.00, QColor(0xE8, 0xEE, 0xF7) } };
}

void drawDisc(QPainter& p, const QPointF& c, qreal r)
{
    p.save();
    // The surface: a conical sheen of blues and silver.
    QConicalGradient sheen(c, kDiscSheenAngle);
    sheen.setStops(discSheenStops());
    // The rim width grows with the radius but never drops below one unit.
    p.setPen(QPen(kSlate, qMax<qreal>(1.0, r / 24)));
    p.setBrush(sheen);
    p.drawEllipse(c, r, r);
    // Inner ring and hole.
    p.setBrush(QColor(0xDD, 0xE5, 0xF1));
    p.setPen(QPen(QColor(0x9D, 0xB0, 0xCF), qMax<qreal>(0.8, r / 40)));
    p.drawEllipse(c, r * 0.34, r * 0.34);
    p.setBrush(QColor(0x6E, 0x7F, 0x9C));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, r * 0.13, r * 0.13);
    p.setBrush(Qt::transparent);
    // Clear mode erases whatever lies under the smallest circle, including pixels painted before
    // drawDisc, and leaves a transparent hole. restore puts the previous mode back.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(c, r * 0.09, r * 0.09);
    p.restore();
}

void drawNote(QPainter& p, const QRectF& b, const QColor& colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal w = b.width();
    const qreal h = b.height();
    const qreal headW = w * 0.36;
    const qreal headH = h * 0.24;
    const qreal stem = qMax<qreal>(1.0, w * 0.09);
    // The heads sit at the box's bottom corners, with the right one raised by 12% of the height.
    // Each stem lies along its head's right edge, and the beam is a slanted band 16% of the height
    // thick joining the stem tops.
    const QPointF left(b.left() + headW * 0.5, b.bottom() - headH * 0.5);
    const QPointF right(b.right() - headW * 0.5, b.bottom() - headH * 0.5 - h * 0.12);
    for (const QPointF& head : { left, right }) {
        p.save();
        p.translate(head);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), headW * 0.5, headH * 0.5);
        p.restore();
    }
    const qreal lx = left.x() + headW * 0.5 - stem;
    const qreal rx = right.x() + headW * 0.5 - stem;
    p.drawRect(QRectF(lx, b.top() + h * 0.14, stem, left.y() - b.top() - h * 0.14));
    p.drawRect(QRectF(rx, b.top() + h * 0.02, stem, right.y() - b.top() - h * 0.02));
    QPainterPath beam;
    beam.moveTo(lx, b.top() + h * 0.14);
    beam.lineTo(rx + stem, b.top() + h * 0.02);
    beam.lineTo(rx + stem, b.top() + h * 0.02 + h * 0.16);
    beam.lineTo(lx, b.top() + h * 0.14 + h * 0.16);
    beam.closeSubpath();
    p.drawPath(beam);
    p.restore();
}

void drawWave(QPainter& p, const QRectF& b, const QColor& colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    static const qreal heights[] = { 0.35, 0.7, 1.0, 0.55, 0.85, 0.45, 0.25 };
    // n must match the heights table. Each bar takes 60% of its slot, but at least one unit, and
    // is centred and rounded into a pill.
    const int n = 7;
    const qreal slot = b.width() / n;
    const qreal bar = qMax<qreal>(1.0, slot * 0.6);
    for (int i = 0; i < n; ++i) {
        const qreal h = b.height() * heights[i];
        const QRectF r(b.left() + i * slot + (slot - bar) / 2, b.center().y() - h / 2, bar, h);
        p.drawRoundedRect(r, bar / 2, bar / 2);
    }
    p.restore();
}

void drawArrow(QPainter& p, const QRectF& b, const QColor& colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath arrow;
    // The shaft is 34% of the height; the head starts at 55% of the width and spans the full
    // height.
    const qreal shaft = b.height() * 0.34;
    const qreal headStart = b.left() + b.width() * 0.55;
    arrow.moveTo(b.left(), b.center().y() - shaft / 2);
    arrow.lineTo(headStart, b.center().y() - shaft / 2);
    arrow.lineTo(headStart, b.top());
    arrow.lineTo(b.right(), b.center().y());
    arrow.lineTo(headStart, b.bottom());
    arrow.lineTo(headStart, b.center().y() + shaft / 2);
    arrow.lineTo(b.left(), b.center().y() + shaft / 2);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.restore();
}

void drawTriangle(QPainter& p, const QRectF& b, int dir, const QColor& colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath t;
    // dir > 0 points right; any other value points left.
    if (dir > 0) {
        t.moveTo(b.topLeft());
        t.lineTo(b.right(), b.center().y());
        t.lineTo(b.bottomLeft());
    } else {
        t.moveTo(b.topRight());
        t.lineTo(b.left(), b.center().y());
        t.lineTo(b.bottomRight());
    }
    t.closeSubpath();
    p.drawPath(t);
    p.restore();
}

QFont boldFont(int pixelSize)
{
    // Pixel sizes keep text the same size in logical pixels whatever the screen's DPI.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QFont plainFont(int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

} // namespace skin
