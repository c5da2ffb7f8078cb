// Small pictures: the track list's tick boxes, the 16 x 16 menu icons and the pieces of the menu style
// (icon column, check mark, submenu arrow).
#include "draw.h"
#include "palette.h"

#include <QPainterPath>

#include <functional>

namespace skin {

namespace {

// Every 16 x 16 menu icon goes through this: the callback paints on a transparent picture from
// blank (scale times as many pixels each way) with anti-aliasing already on, so it only draws
// shapes.
QImage icon(const std::function<void(QPainter&)>& paint)
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    smooth(p);
    paint(p);
    return image;
}

// The tick is an open path from the middle of the left edge down to 38% along the bottom, then up
// to the top-right corner; for r = (4.5, 5, 7.5, 6) that is (4.5, 8), (7.35, 11), (12, 5). Round
// caps and joins soften its ends, and NoBrush keeps the open path from being filled.
void tickMark(QPainter& p, const QRectF& r, const QColor& c, qreal width)
{
    QPainterPath tick;
    tick.moveTo(r.left(), r.center().y());
    tick.lineTo(r.left() + r.width() * 0.38, r.bottom());
    tick.lineTo(r.right(), r.top());
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

QImage tickBox(bool ticked)
{
    return icon([ticked](QPainter& p) {
        // The half-pixel offset centres the one-pixel outline on pixel rows and columns 2 and 13
        // instead of spreading it over two.
        const QRectF box(2.5, 2.5, 11, 11);
        p.setPen(QPen(kPale, 1));
        p.setBrush(vertical(box, QColor(0x2E, 0x36, 0x42), kPanel));
        p.drawRoundedRect(box, 2, 2);
        if (ticked)
            tickMark(p, QRectF(4.5, 5, 7.5, 6), kWhite, 1.8);
    });
}

// A small page with a folded corner, as behind the file icons.
void page(QPainter& p, const QRectF& r, const QColor& fill)
{
    // The top edge stops 3 short of the right side and a diagonal cuts the corner; for r = (1.5,
    // 1.5, 8, 10) the fold runs from (6.5, 1.5) to (9.5, 4.5).
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - 3, r.top());
    sheet.lineTo(r.right(), r.top() + 3);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(kSlate, 1));
    p.setBrush(fill);
    p.drawPath(sheet);
}

} // namespace

void paintSmallPictures(Pictures& out)
{
    out.emplace_back(QStringLiteral("tick_off"), tickBox(false));
    out.emplace_back(QStringLiteral("tick_on"), tickBox(true));

    out.emplace_back(
        QStringLiteral("menu_cdrom"), icon([](QPainter& p) { drawDisc(p, QPointF(8, 8), 7.2); }));
    out.emplace_back(QStringLiteral("menu_options"), icon([](QPainter& p) {
        // Three sliders.
        for (int i = 0; i < 3; ++i) {
            // Rows fall at y = 3.5, 8 and 12.5, and each knob (3.6 x 4.4, centred on its row) sits
            // at a different x so the three sliders read as set differently.
            const qreal y = 3.5 + i * 4.5;
            p.setPen(QPen(kSlate, 1.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2, y), QPointF(14, y));
            const qreal x = i == 0 ? 10 : i == 1 ? 5 : 8.5;
            p.setPen(QPen(kSlate, 1));
            p.setBrush(kWhite);
            p.drawRoundedRect(QRectF(x - 1.8, y - 2.2, 3.6, 4.4), 1, 1);
        }
    }));
    // The tile is painted after the disc so it covers the disc's lower right, and the glyph goes
    // last on top of the tile.
    out.emplace_back(QStringLiteral("menu_cd2mp3"), icon([](QPainter& p) {
        drawDisc(p, QPointF(6, 6.5), 5.6);
        p.setPen(Qt::NoPen);
        p.setBrush(kToolbar);
        p.drawRoundedRect(QRectF(7.5, 6.5, 8, 9), 1.5, 1.5);
        drawNote(p, QRectF(9, 8, 5.5, 6.5), kWhite);
    }));
    out.emplace_back(QStringLiteral("menu_cd2wav"), icon([](QPainter& p) {
        drawDisc(p, QPointF(6, 6.5), 5.6);
        p.setPen(Qt::NoPen);
        p.setBrush(kSlate);
        p.drawRoundedRect(QRectF(7.5, 6.5, 8, 9), 1.5, 1.5);
        drawWave(p, QRectF(8.3, 8, 6.5, 6), kColumn);
    }));
    // Same layout as the two disc icons, with a folded page standing in for the disc as the
    // source.
    out.emplace_back(QStringLiteral("menu_wav2mp3"), icon([](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 8, 10), kPale);
        drawWave(p, QRectF(2.5, 4, 6, 5), kSlate);
        p.setPen(Qt::NoPen);
        p.setBrush(kToolbar);
        p.drawRoundedRect(QRectF(7.5, 6.5, 8, 9), 1.5, 1.5);
        drawNote(p, QRectF(9, 8, 5.5, 6.5), kWhite);
    }));
    out.emplace_back(QStringLiteral("menu_mp32wav"), icon([](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 8, 10), kPale);
        drawNote(p, QRectF(3, 3.5, 5, 6), kSlate);
        p.setPen(Qt::NoPen);
        p.setBrush(kSlate);
        p.drawRoundedRect(QRectF(7.5, 6.5, 8, 9), 1.5, 1.5);
        drawWave(p, QRectF(8.3, 8, 6.5, 6), kColumn);
    }));
    out.emplace_back(QStringLiteral("menu_content"), icon([](QPainter& p) {
        // A closed book with a question mark.
        p.setPen(QPen(kSlate, 1));
        p.setBrush(vertical(QRectF(2.5, 1.5, 11, 13), kToolbar, QColor(0x48, 0x5A, 0x84)));
        p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.5, 1.5);
        p.fillRect(QRectF(4, 13, 9, 1.5), kPale);
        p.setFont(boldFont(10));
        p.setPen(kWhite);
        p.drawText(QRectF(3, 1, 11, 12), Qt::AlignCenter, QStringLiteral("?"));
    }));
    out.emplace_back(QStringLiteral("menu_about"), icon([](QPainter& p) {
        // The gradient's centre (6, 5) lies up and left of the circle's centre (8, 8), so the
        // lighter kColumn shows as a highlight there.
        QRadialGradient g(QPointF(6, 5), 10);
        g.setColorAt(0, kColumn);
        g.setColorAt(1, kToolbar);
        p.setPen(QPen(kSlate, 1));
        p.setBrush(g);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        // The dot and the bar below it form an "i".
        p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
        p.drawRoundedRect(QRectF(7, 6.8, 2, 5.6), 0.8, 0.8);
    }));

    // A solid 24 x 8 strip; it is filled opaque, so the conversion to RGB32 loses no colour.
    QImage column = blank(24, 8, kColumn);
    out.emplace_back(QStringLiteral("menu_column"), column.convertToFormat(QImage::Format_RGB32));
    out.emplace_back(QStringLiteral("menu_check"),
        icon([](QPainter& p) { tickMark(p, QRectF(4, 5, 8, 6.5), QColor(0x1A, 0x1F, 0x28), 1.8); }));
    // Not 16 x 16, so it is built by hand; the block ends the painter before the picture is
    // stored.
    QImage arrow = blank(8, 8);
    {
        QPainter p(&arrow);
        smooth(p);
        drawTriangle(p, QRectF(2, 0.5, 4.5, 7), 1, kSlate);
    }
    out.emplace_back(QStringLiteral("menu_arrow"), arrow);
}

} // namespace skin
