// The program's icon: a disc with a sleeve and a note, on a 48 x 48 grid. The PNG sizes are painted with
// QPainter; the scalable one is written as SVG with the same shapes (the disc's conical sheen as thin
// wedges, since SVG has no conical gradient).
#include "draw.h"
#include "palette.h"

#include <QDir>
#include <QFile>
#include <QtMath>

#include <cstdio>

namespace skin {

namespace {

// All icon coordinates lie in a 48-unit square. The sleeve starts inside the disc's right half, so
// it covers part of the disc.
constexpr qreal kGrid = 48;
const QPointF kDiscCentre(22, 24);
constexpr qreal kDiscRadius = 21;
const QRectF kSleeve(26, 22, 21, 25);
constexpr qreal kSleeveCorner = 4;
const QRectF kNote(29, 25, 15, 18);

// Paints back to front: the disc, then the sleeve over it, then the note on the sleeve. appIconSvg
// emits the same order.
void paintAppIcon(QPainter& p)
{
    drawDisc(p, kDiscCentre, kDiscRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(kToolbar);
    p.drawRoundedRect(kSleeve, kSleeveCorner, kSleeveCorner);
    drawNote(p, kNote, kWhite);
}

QString num(qreal value)
{
    // Fixed notation with three decimals keeps SVG numbers short and free of exponents.
    return QString::number(value, 'f', 3);
}

QString hex(const QColor& c)
{
    // Gives #rrggbb, without alpha.
    return c.name(QColor::HexRgb);
}

// The sheen's colour at a point (0..1) of the gradient.
QColor sheenAt(const QGradientStops& stops, qreal t)
{
    // Interpolates linearly between the first stop at or past t and the stop before it. Two stops
    // at the same place give the earlier colour, and a t past the last stop gives the last colour.
    // With stops at 0.00 and 0.15, t = 0.075 lands halfway between their colours. Alpha is not
    // carried over.
    for (int i = 1; i < stops.size(); ++i) {
        if (t > stops[i].first)
            continue;
        const auto& [t0, c0] = stops[i - 1];
        const auto& [t1, c1] = stops[i];
        const qreal f = t1 > t0 ? (t - t0) / (t1 - t0) : 0;
        return QColor::fromRgbF(c0.redF() + (c1.redF() - c0.redF()) * f,
            c0.greenF() + (c1.greenF() - c0.greenF()) * f, c0.blueF() + (c1.blueF() - c0.blueF()) * f);
    }
    return stops.last().second;
}

// A point on the circle at a screen angle counted counter-clockwise (y grows downwards).
QPointF onCircle(const QPointF& c, qreal r, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    // Subtracting the sine flips to screen coordinates: 90 degrees gives the top of the circle,
    // (c.x, c.y - r).
    return { c.x() + r * qCos(a), c.y() - r * qSin(a) };
}

// Builds the disc as SVG in drawDisc's order: sheen, rim stroke, inner ring, then hub. All of it
// sits in a group masked by a white square with a black circle of r * 0.09, which stands in for
// the transparent hole that drawDisc clears.
QString discSvg()
{
    const QPointF c = kDiscCentre;
    const qreal r = kDiscRadius;
    QString svg;
    svg += QStringLiteral("  <mask id=\"hole\"><rect width=\"48\" height=\"48\" fill=\"#fff\"/>"
                          "<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#000\"/></mask>\n")
               .arg(num(c.x()), num(c.y()), num(r * 0.09));
    svg += QStringLiteral("  <g mask=\"url(#hole)\">\n");
    // Wedges a little wider than their step, so no seam shows between them.
    const QGradientStops stops = discSheenStops();
    constexpr int kWedges = 72;
    for (int i = 0; i < kWedges; ++i) {
        // 72 wedges of 5 degrees each, starting at kDiscSheenAngle. Each path runs from the centre
        // to the rim at from, then along the rim with sweep flag 0 (counter-clockwise on screen,
        // the short way) to to, and back. Each wedge takes the sheen colour at its middle, (i +
        // 0.5) / 72.
        const qreal from = kDiscSheenAngle + 360.0 * i / kWedges;
        const qreal to = from + 360.0 / kWedges + 0.8;
        const QPointF a = onCircle(c, r, from), b = onCircle(c, r, to);
        svg += QStringLiteral("    <path d=\"M%1 %2L%3 %4A%5 %5 0 0 0 %6 %7Z\" fill=\"%8\"/>\n")
                   .arg(num(c.x()), num(c.y()), num(a.x()), num(a.y()), num(r), num(b.x()), num(b.y()),
                       hex(sheenAt(stops, (i + 0.5) / kWedges)));
    }
    svg += QStringLiteral(
        "    <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"none\" stroke=\"%4\" stroke-width=\"%5\"/>\n")
               .arg(num(c.x()), num(c.y()), num(r), hex(kSlate), num(qMax<qreal>(1.0, r / 24)));
    svg += QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#dde5f1\" stroke=\"#9db0cf\" "
                          "stroke-width=\"%4\"/>\n")
               .arg(num(c.x()), num(c.y()), num(r * 0.34), num(qMax<qreal>(0.8, r / 40)));
    svg += QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#6e7f9c\"/>\n")
               .arg(num(c.x()), num(c.y()), num(r * 0.13));
    svg += QStringLiteral("  </g>\n");
    return svg;
}

// The note as drawNote paints it: two tilted heads, two stems and a beam.
QString noteSvg(const QRectF& b, const QColor& colour)
{
    const qreal w = b.width(), h = b.height();
    const qreal headW = w * 0.36, headH = h * 0.24;
    const qreal stem = qMax<qreal>(1.0, w * 0.09);
    const QPointF left(b.left() + headW * 0.5, b.bottom() - headH * 0.5);
    const QPointF right(b.right() - headW * 0.5, b.bottom() - headH * 0.5 - h * 0.12);
    const qreal lx = left.x() + headW * 0.5 - stem;
    const qreal rx = right.x() + headW * 0.5 - stem;
    QString svg = QStringLiteral("  <g fill=\"%1\">\n").arg(hex(colour));
    for (const QPointF& head : { left, right })
        svg += QStringLiteral(
            "    <ellipse transform=\"translate(%1 %2) rotate(-20)\" rx=\"%3\" ry=\"%4\"/>\n")
                   .arg(num(head.x()), num(head.y()), num(headW * 0.5), num(headH * 0.5));
    svg += QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>\n")
               .arg(num(lx), num(b.top() + h * 0.14), num(stem), num(left.y() - b.top() - h * 0.14));
    svg += QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>\n")
               .arg(num(rx), num(b.top() + h * 0.02), num(stem), num(right.y() - b.top() - h * 0.02));
    svg += QStringLiteral("    <path d=\"M%1 %2L%3 %4L%3 %5L%1 %6Z\"/>\n")
               .arg(num(lx), num(b.top() + h * 0.14), num(rx + stem), num(b.top() + h * 0.02),
                   num(b.top() + h * 0.18), num(b.top() + h * 0.30));
    svg += QStringLiteral("  </g>\n");
    return svg;
}

} // namespace

// Scaling by size / 48 maps the grid onto the requested size, so at size 16 each grid unit is a
// third of a logical pixel. blank still multiplies the pixel count by the global scale.
QImage appIconImage(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    smooth(p);
    p.scale(size / kGrid, size / kGrid);
    paintAppIcon(p);
    p.end();
    return image;
}

QString appIconSvg()
{
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
                                 "viewBox=\"0 0 48 48\">\n");
    svg += discSvg();
    svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
               .arg(num(kSleeve.x()), num(kSleeve.y()), num(kSleeve.width()), num(kSleeve.height()),
                   num(kSleeveCorner), hex(kToolbar));
    svg += noteSvg(kNote, kWhite);
    svg += QStringLiteral("</svg>\n");
    return svg;
}

// Writes a PNG for each listed size and one SVG into a hicolor tree under folder, creating
// directories as needed. Each failure is reported on stderr and writing carries on, so the result
// is false if any file failed.
bool writeDesktopIcons(const QString& folder, const QString& name)
{
    bool ok = true;
    auto fail = [&ok](const QString& path) {
        std::fprintf(stderr, "vellora-skingen: cannot write %s\n", qPrintable(path));
        ok = false;
    };
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !appIconImage(size).save(path, "PNG"))
            fail(path);
    }
    const QString dir = folder + QStringLiteral("/hicolor/scalable/apps");
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".svg");
    QFile file(path);
    const QByteArray svg = appIconSvg().toUtf8();
    // A short write or a failed flush also counts as a failure. The file closes when it goes out
    // of scope.
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(svg) != svg.size() || !file.flush())
        fail(path);
    return ok;
}

} // namespace skin
