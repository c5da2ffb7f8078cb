// The picture buttons in their three looks (normal, up = hovered, down = pressed): the title strip's
// three, the two large convert buttons and the player's buttons; and the position and volume bars.
#include "draw.h"
#include "palette.h"

#include <QPainterPath>

#include <functional>

namespace skin {

namespace {

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Appends three pictures in the order normal, up, down. Each is named with its look's suffix, and
// paint is called once per look.
void addLooks(Pictures& out, const QString& name, const std::function<QImage(Look)>& paint)
{
    for (Look look : { Look::Normal, Look::Up, Look::Down })
        out.emplace_back(name + QString::fromLatin1(lookSuffix(look)), paint(look));
}

// --- Title strip: 15 x 13 on the title gradient ---

QImage titleButton(Look look, const Glyph& glyph)
{
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp inside the
    // 15 x 13 picture.
    QImage image = blank(15, 13);
    QPainter p(&image);
    smooth(p);
    const QRectF r(0.5, 0.5, 14, 12);
    // Hover uses kChecked and press uses kSlate. The gradient's top is 12% lighter than the fill.
    const QColor fill = look == Look::Up ? kChecked : look == Look::Down ? kSlate : kToolbar;
    p.setPen(QPen(look == Look::Up ? kWhite : kColumn, 1));
    p.setBrush(vertical(r, fill.lighter(112), fill));
    p.drawRoundedRect(r, 2.5, 2.5);
    // A pressed button shifts its glyph half a pixel down and right.
    glyph(p, r.translated(look == Look::Down ? 0.5 : 0, look == Look::Down ? 0.5 : 0), kWhite);
    return image;
}

void helpGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    QFont f = boldFont(10);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r.adjusted(0, 0, 0, 0), Qt::AlignCenter, QStringLiteral("?"));
}

void minimiseGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    // A bar 2 high sitting 4 above the rect's bottom and inset 4 on each side, so it is 6 wide on
    // the 14-wide rect.
    p.fillRect(QRectF(r.left() + 4, r.bottom() - 4, r.width() - 8, 2), c);
}

void closeGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Insets of 4.2 and 3.2 leave a 5.6 x 5.6 square in the 14 x 12 rect, so the cross's strokes
    // meet at right angles.
    const QRectF x = r.adjusted(4.2, 3.2, -4.2, -3.2);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

// --- Large convert buttons: 117 x 137 cards ---

QImage convertButton(
    Look look, const std::function<void(QPainter&, const QRectF&)>& art, const QString& caption)
{
    // The 114 x 134 card, its shadow offset and the 1-pixel press shift all fit in 117 x 137: the
    // shifted card's right edge is at 116.5.
    QImage image = blank(117, 137);
    QPainter p(&image);
    smooth(p);
    const qreal shift = look == Look::Down ? 1 : 0;
    const QRectF card(1.5, 1.5, 114, 134);
    // A soft shadow under the card.
    p.setPen(Qt::NoPen);
    // The shadow stays put while a pressed card moves down and right onto it. The shadow is also
    // lighter when pressed.
    p.setBrush(QColor(0x26, 0x2D, 0x38, look == Look::Down ? 30 : 55));
    p.drawRoundedRect(card.translated(1, 1.5), 7, 7);
    QColor top = look == Look::Up ? QColor(0xF2, 0xF5, 0xFA)
        : look == Look::Down      ? kMenu
                                  : QColor(0xE4, 0xEA, 0xF4);
    QColor bottom = look == Look::Up ? QColor(0xC6, 0xD4, 0xEC) : look == Look::Down ? kColumn : kMenu;
    p.setBrush(vertical(card, top, bottom));
    p.setPen(QPen(look == Look::Normal ? kSelection : look == Look::Up ? kToolbar : kSlate, 1));
    p.drawRoundedRect(card.translated(shift, shift), 7, 7);
    // Only the hover look gets a light inner outline, one pixel inside the card.
    if (look == Look::Up) {
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 160), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 6, 6);
    }
    // The art and the caption band move with the card by the same shift.
    art(p, QRectF(12 + shift, 12 + shift, 93, 82));
    // Caption band.
    const QRectF band(8 + shift, 100 + shift, 101, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(look == Look::Down ? kSlate : kToolbar);
    p.drawRoundedRect(band, 5, 5);
    p.setFont(boldFont(12));
    p.setPen(kWhite);
    p.drawText(band, Qt::AlignCenter, caption);
    return image;
}

// A disc, an arrow and a note over the format's name.
void cdToFormatArt(QPainter& p, const QRectF& b, const QString& format)
{
    // A disc of radius 29 on the left, with the arrow starting 52 in over its right rim. The note
    // sits against the art's right edge, with the format's name roughly centred below it.
    drawDisc(p, QPointF(b.left() + 30, b.center().y() - 2), 29);
    drawArrow(p, QRectF(b.left() + 52, b.center().y() - 9, 18, 18), kToolbar);
    drawNote(p, QRectF(b.right() - 26, b.center().y() - 17, 26, 32), kSlate);
    p.setFont(boldFont(10));
    p.setPen(kSlate);
    p.drawText(QRectF(b.right() - 36, b.center().y() + 17, 42, 14), Qt::AlignCenter, format);
}

void cdToMp3Art(QPainter& p, const QRectF& b)
{
    cdToFormatArt(p, b, QStringLiteral("MP3"));
}

void cdToFlacArt(QPainter& p, const QRectF& b)
{
    cdToFormatArt(p, b, QStringLiteral("FLAC"));
}

void mp3ToWavArt(QPainter& p, const QRectF& b)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kSlate);
    // Both panels are slate rounded rects 48 high, each with its name in 10-pixel bold below.
    const QRectF sheet(b.left() + 4, b.top() + 10, 36, 48);
    p.drawRoundedRect(sheet, 4, 4);
    drawNote(p, sheet.adjusted(8, 8, -8, -14), kPale);
    p.setFont(boldFont(10));
    p.setPen(kSlate);
    p.drawText(QRectF(sheet.left() - 2, sheet.bottom() + 4, 40, 14), Qt::AlignCenter, QStringLiteral("MP3"));
    drawArrow(p, QRectF(b.left() + 45, b.top() + 25, 16, 18), kToolbar);
    const QRectF wave(b.right() - 30, b.top() + 10, 30, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(kSlate);
    p.drawRoundedRect(wave, 4, 4);
    drawWave(p, wave.adjusted(4, 10, -4, -10), kColumn);
    p.setPen(kSlate);
    p.drawText(QRectF(wave.left() - 5, wave.bottom() + 4, 40, 14), Qt::AlignCenter, QStringLiteral("WAV"));
}

// --- Player buttons on the dark strip ---

QColor glyphColour(Look look)
{
    // Pressed glyphs are drawn paler than in the other two looks.
    return look == Look::Down ? kPale : kWhite;
}

// A round button (play, pause, stop).
QImage roundButton(int w, int h, Look look, const Glyph& glyph, qreal radius)
{
    QImage image = blank(w, h);
    QPainter p(&image);
    smooth(p);
    const QPointF c(w / 2.0, h / 2.0);
    // The gradient's centre sits up and left of the button's centre and reaches 1.4 radii. That
    // puts the light side at the upper left and lets the dark colour meet the rim.
    QRadialGradient body(c - QPointF(radius * 0.3, radius * 0.4), radius * 1.4);
    const QColor light = look == Look::Up ? QColor(0xB4, 0xC8, 0xEC)
        : look == Look::Down              ? kSelection
                                          : kColumn;
    const QColor dark = look == Look::Up ? kToolbar : look == Look::Down ? kSlate : QColor(0x4E, 0x63, 0x93);
    body.setColorAt(0, light);
    body.setColorAt(1, dark);
    // The dark outline is drawn on the full radius, then a faint white ring 1.6 inside it, fainter
    // when pressed.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(body);
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, look == Look::Down ? 40 : 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, radius - 1.6, radius - 1.6);
    const qreal s = look == Look::Down ? 0.6 : 0;
    // The glyph gets a square of 0.84 radii centred on the button, shifted 0.6 down and right when
    // pressed.
    glyph(p, QRectF(c.x() - radius * 0.42 + s, c.y() - radius * 0.42 + s, radius * 0.84, radius * 0.84),
        glyphColour(look));
    return image;
}

// A pill button of 32 x 20 (previous, back, forward, next, repeat).
QImage pillButton(Look look, const Glyph& glyph, bool lit = true)
{
    QImage image = blank(32, 20);
    QPainter p(&image);
    smooth(p);
    // The 0.6 inset keeps the 1.1-pixel outline inside the 32 x 20 picture. A corner radius of 9
    // on a height of 18.8 makes the ends nearly round.
    const QRectF r(0.6, 0.6, 30.8, 18.8);
    const QColor top = look == Look::Up ? QColor(0x9D, 0xB6, 0xE2)
        : look == Look::Down            ? kSlate
                                        : QColor(0x6F, 0x84, 0xB2);
    const QColor bottom = look == Look::Up ? kToolbar
        : look == Look::Down               ? QColor(0x33, 0x3C, 0x49)
                                           : QColor(0x48, 0x5A, 0x84);
    p.setPen(QPen(kInk, 1.1));
    p.setBrush(vertical(r, top, bottom));
    p.drawRoundedRect(r, 9, 9);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, look == Look::Down ? 30 : 90), 1));
    p.drawLine(QPointF(8, 2.2), QPointF(24, 2.2));
    const qreal s = look == Look::Down ? 0.6 : 0;
    QColor c = glyphColour(look);
    // An unlit button draws its glyph dim: kPale on hover, kColumn in both other looks.
    if (!lit)
        c = look == Look::Up ? kPale : kColumn;
    // The glyph box is 16 x 10, centred in the pill.
    glyph(p, QRectF(8 + s, 5 + s, 16, 10), c);
    return image;
}

void playGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    // Moves the left edge in by 18% of the width and the right edge out by 8%, so the triangle is
    // narrower than the box and sits right of centre.
    drawTriangle(p, r.adjusted(r.width() * 0.18, 0, r.width() * 0.08, 0), 1, c);
}

void pauseGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Two bars, each 30% of the width and inset 10% from each side, leave a gap of 20% of the
    // width between them.
    const qreal w = r.width() * 0.3;
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.1, r.top(), w, r.height()), 1, 1);
    p.drawRoundedRect(QRectF(r.right() - r.width() * 0.1 - w, r.top(), w, r.height()), 1, 1);
}

void stopGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 1.5, 1.5);
}

void skipGlyph(QPainter& p, const QRectF& r, const QColor& c, int dir, bool bar)
{
    // Two triangles, and for previous/next a bar at the far end.
    const qreal tw = bar ? r.width() * 0.36 : r.width() * 0.5;
    const qreal barW = 2;
    qreal x = dir > 0 ? r.left() + (bar ? 0 : 0) : r.left() + (bar ? barW + 1 : 0);
    if (dir < 0 && bar)
        p.fillRect(QRectF(r.left(), r.top(), barW, r.height()), c);
    for (int i = 0; i < 2; ++i) {
        drawTriangle(p, QRectF(x, r.top(), tw, r.height()), dir, c);
        x += tw;
    }
    if (dir > 0 && bar)
        p.fillRect(QRectF(x + 1, r.top(), barW, r.height()), c);
}

void repeatGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF loop = r.adjusted(1, 1.5, -1, -1.5);
    // Two open strokes. The first starts at the bottom left, turns clockwise round the left end
    // and runs right along the top. The second starts at the top right, turns round the right end
    // and runs left along the bottom. Qt angles start at 3 o'clock, so 270 is the bottom and 90
    // the top, and a negative sweep turns clockwise on screen.
    QPainterPath path;
    path.moveTo(loop.left() + 4, loop.bottom());
    path.lineTo(loop.left() + 2, loop.bottom());
    path.arcTo(QRectF(loop.left(), loop.top(), 5, loop.height()), 270, -180);
    path.lineTo(loop.right() - 3, loop.top());
    path.moveTo(loop.right() - 4, loop.top());
    path.lineTo(loop.right() - 2, loop.top());
    path.arcTo(QRectF(loop.right() - 5, loop.top(), 5, loop.height()), 90, -180);
    path.lineTo(loop.left() + 3, loop.bottom());
    p.drawPath(path);
    // Arrowheads sit at the end of each stroke: at the top pointing right, at the bottom pointing
    // left.
    drawTriangle(p, QRectF(loop.right() - 5, loop.top() - 2.5, 4, 5), 1, c);
    drawTriangle(p, QRectF(loop.left() + 1, loop.bottom() - 2.5, 4, 5), -1, c);
}

void noRepeatGlyph(QPainter& p, const QRectF& r, const QColor& c)
{
    repeatGlyph(p, r, c);
    p.setPen(QPen(QColor(0xE0, 0x6A, 0x6A), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The red slash runs from bottom left to top right, one pixel past the glyph box at each end.
    p.drawLine(QPointF(r.left() + 3, r.bottom() + 1), QPointF(r.right() - 3, r.top() - 1));
}

// --- Position and volume bars ---

QImage positionBar()
{
    // A 279 x 5 track, dark at the top and lighter at the bottom, with a faint blue line along its
    // middle.
    QImage image = blank(279, 5);
    QPainter p(&image);
    smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(QRectF(0, 0, 279, 5), QColor(0x1E, 0x24, 0x2D), QColor(0x4A, 0x56, 0x69)));
    p.drawRoundedRect(QRectF(0, 0, 279, 5), 2.5, 2.5);
    p.setPen(QPen(QColor(0x8E, 0xAA, 0xD9, 90), 1));
    p.drawLine(QPointF(3, 2.5), QPointF(276, 2.5));
    return image;
}

// Serves both knobs: 6 x 11 for position and 6 x 16 for volume. Each is a rounded body with a
// centre line in the selection colour.
QImage knob(int w, int h)
{
    QImage image = blank(w, h);
    QPainter p(&image);
    smooth(p);
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    p.setPen(QPen(kInk, 1));
    p.setBrush(vertical(r, kWhite, kColumn));
    p.drawRoundedRect(r, 2, 2);
    p.setPen(QPen(kSelection, 1));
    p.drawLine(QPointF(w / 2.0, 3), QPointF(w / 2.0, h - 3));
    return image;
}

QImage volumeBar()
{
    QImage image = blank(65, 13);
    QPainter p(&image);
    smooth(p);
    QPainterPath wedge;
    // A right triangle rising from the lower left to the top right, so the bar grows taller to the
    // right. Its gradient spans the full width.
    wedge.moveTo(1, 11.5);
    wedge.lineTo(64, 11.5);
    wedge.lineTo(64, 1);
    wedge.closeSubpath();
    QLinearGradient g(0, 0, 65, 0);
    g.setColorAt(0, kToolbar);
    g.setColorAt(1, QColor(0xB4, 0xC8, 0xEC));
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(g);
    p.drawPath(wedge);
    return image;
}

} // namespace

void paintButtonPictures(Pictures& out)
{
    // Each name here gets three pictures, one per look. The bars and knobs at the end get a single
    // picture each.
    addLooks(out, QStringLiteral("title_help"), [](Look l) { return titleButton(l, helpGlyph); });
    addLooks(out, QStringLiteral("title_minimise"), [](Look l) { return titleButton(l, minimiseGlyph); });
    addLooks(out, QStringLiteral("title_close"), [](Look l) { return titleButton(l, closeGlyph); });

    addLooks(out, QStringLiteral("cd2mp3"),
        [](Look l) { return convertButton(l, cdToMp3Art, QStringLiteral("CD to MP3")); });
    addLooks(out, QStringLiteral("cd2flac"),
        [](Look l) { return convertButton(l, cdToFlacArt, QStringLiteral("CD to FLAC")); });
    addLooks(out, QStringLiteral("mp32wav"),
        [](Look l) { return convertButton(l, mp3ToWavArt, QStringLiteral("MP3 to WAV")); });

    addLooks(out, QStringLiteral("play"), [](Look l) { return roundButton(35, 36, l, playGlyph, 16.5); });
    addLooks(out, QStringLiteral("pause"), [](Look l) { return roundButton(35, 36, l, pauseGlyph, 16.5); });
    // Play and pause share a 35 x 36 picture. Stop uses a 24 x 35 picture around a radius of 11,
    // leaving room above and below.
    addLooks(out, QStringLiteral("stop"), [](Look l) { return roundButton(24, 35, l, stopGlyph, 11); });
    addLooks(out, QStringLiteral("previous"), [](Look l) {
        return pillButton(
            l, [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, -1, true); });
    });
    addLooks(out, QStringLiteral("back"), [](Look l) {
        return pillButton(
            l, [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, -1, false); });
    });
    addLooks(out, QStringLiteral("forward"), [](Look l) {
        return pillButton(
            l, [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, 1, false); });
    });
    addLooks(out, QStringLiteral("next"), [](Look l) {
        return pillButton(
            l, [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, 1, true); });
    });
    addLooks(out, QStringLiteral("repeat_on"), [](Look l) { return pillButton(l, repeatGlyph); });
    // repeat_off is drawn unlit, so its glyph is dimmed as well as crossed.
    addLooks(out, QStringLiteral("repeat_off"), [](Look l) { return pillButton(l, noRepeatGlyph, false); });

    out.emplace_back(QStringLiteral("position"), positionBar());
    out.emplace_back(QStringLiteral("position_knob"), knob(6, 11));
    out.emplace_back(QStringLiteral("volume"), volumeBar());
    out.emplace_back(QStringLiteral("volume_knob"), knob(6, 16));
}

} // namespace skin
