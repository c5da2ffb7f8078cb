// The window's background (574 x 383, magenta outside its rounded top corners), the no-disc picture
// (417 x 292) and the program's icon (app_icon.cpp).
#include "draw.h"
#include "palette.h"

#include <QPainterPath>

#include <algorithm>

namespace skin {

namespace {

constexpr int kWidth = 574;
constexpr int kHeight = 383;
// First opaque column of rows 0 to 5, from the left; the right side mirrors it.
constexpr int kCornerColumns[6] = { 6, 4, 3, 2, 1, 1 };

// A sunken frame: dark above and left, light below and right.
void sunken(QPainter& p, const QRect& r, const QColor& dark, const QColor& light)
{
    p.setPen(dark);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(light);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void paintTitleStrip(QPainter& p)
{
    const QRect strip(0, 0, kWidth, 22);
    p.fillRect(strip, vertical(strip, QColor(0x7C, 0x90, 0xBE), kToolbar));
    // Product mark and name.
    drawDisc(p, QPointF(15, 11.5), 7.5);
    p.setFont(boldFont(13));
    p.setPen(QColor(0x2E, 0x38, 0x52, 120));
    p.drawText(QRect(29, 1, 200, 21), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vellora"));
    p.setPen(kWhite);
    p.drawText(QRect(28, 0, 200, 21), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vellora"));
    p.setFont(plainFont(10));
    p.setPen(kPale);
    p.drawText(QRect(92, 1, 260, 21), Qt::AlignVCenter | Qt::AlignLeft,
        QStringLiteral("CD ripper, converter and player"));
    // The toolbar band below it, flat so the toolbar's own buttons sit on the same colour.
    p.fillRect(QRect(0, 22, kWidth, 26), kToolbar);
    p.setPen(QColor(0x9C, 0xAE, 0xD4));
    p.drawLine(0, 22, kWidth, 22);
    p.setPen(kSlate);
    p.drawLine(0, 47, kWidth, 47);
}

void paintBody(QPainter& p)
{
    const QRect body(0, 48, kWidth, 306);
    p.fillRect(body, vertical(body, QColor(0xC4, 0xD3, 0xEB), QColor(0xA9, 0xBD, 0xDF)));

    // Frame of the track list (the list panel sits at 24,60 407x244).
    const QRect listWell(19, 54, 417, 255);
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(listWell.adjusted(0, 0, 0, 0), 4, 4);
    sunken(p, QRect(22, 57, 412, 250), kInk, kColumn);

    // The player strip under it: buttons, the position bar and the volume bar.
    const QRectF strip(19, 309, 417, 41);
    p.setBrush(vertical(strip, QColor(0x4C, 0x57, 0x69), kSlate));
    p.setPen(QPen(kInk, 1));
    p.drawRoundedRect(strip.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setPen(QColor(0x66, 0x74, 0x8C));
    p.drawLine(QPointF(24, 310.5), QPointF(431, 310.5));
    // Wells under the position bar (144,312 289x13) and the volume bar (156,330 65x13).
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x36, 0x42));
    p.drawRoundedRect(QRectF(145, 314, 287, 9), 4, 4);
    p.drawRoundedRect(QRectF(154, 329, 69, 15), 3, 3);
    p.setFont(plainFont(9));
    p.setPen(kColumn);
    p.drawText(QRect(100, 328, 52, 16), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("VOL"));

    // The column of the two large convert buttons (448,57 and 448,202, 117x137).
    const QRectF column(443, 52, 127, 292);
    p.setPen(QPen(QColor(0x9A, 0xAF, 0xD4), 1));
    p.setBrush(QColor(0xD2, 0xDC, 0xEA, 90));
    p.drawRoundedRect(column.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    // Status bar.
    const QRect status(5, 357, 564, 20);
    p.fillRect(status, vertical(status, QColor(0xC6, 0xD2, 0xE6), kPale));
    sunken(p, status, kSelection, kWhite);
    p.setFont(plainFont(10));
    p.setPen(kToolbar);
    p.drawText(
        status.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Vellora 1.0"));
}

void paintOutline(QImage& image)
{
    // The window's edge: one dark line along the outline, then magenta outside the rounded corners.
    QPainter p(&image);
    p.setPen(kSlate);
    p.drawLine(0, 6, 0, kHeight - 1);
    p.drawLine(kWidth - 1, 6, kWidth - 1, kHeight - 1);
    p.drawLine(0, kHeight - 1, kWidth - 1, kHeight - 1);
    p.drawLine(kCornerColumns[0], 0, kWidth - 1 - kCornerColumns[0], 0);
    p.end();
    const QRgb edge = kSlate.rgb();
    for (int y = 0; y < 6; ++y) {
        const int left = kCornerColumns[y];
        for (int x = 0; x < left; ++x) {
            setLogicalPixel(image, x, y, kKey.rgb());
            setLogicalPixel(image, kWidth - 1 - x, y, kKey.rgb());
        }
        // The edge of the curve: from the row's first opaque pixel to under the row above's first one.
        const int runEnd = y == 0 ? left : std::max(left, kCornerColumns[y - 1] - 1);
        for (int x = left; x <= runEnd; ++x) {
            setLogicalPixel(image, x, y, edge);
            setLogicalPixel(image, kWidth - 1 - x, y, edge);
        }
    }
}

QImage background()
{
    QImage image = blank(kWidth, kHeight, kMenu);
    QPainter p(&image);
    smooth(p);
    paintTitleStrip(p);
    paintBody(p);
    p.end();
    paintOutline(image);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage noDisc()
{
    const QRect all(0, 0, 417, 292);
    QImage image = blank(all.width(), all.height(), kSlate);
    QPainter p(&image);
    smooth(p);
    QRadialGradient glow(QPointF(150, 120), 320);
    glow.setColorAt(0, QColor(0x55, 0x63, 0x7A));
    glow.setColorAt(1, QColor(0x33, 0x3C, 0x49));
    p.fillRect(all, glow);

    // A disc half out of its sleeve.
    const QRectF sleeve(26, 76, 128, 128);
    p.setPen(QPen(kInk, 1));
    p.setBrush(vertical(sleeve, kToolbar, QColor(0x47, 0x58, 0x80)));
    p.drawRoundedRect(sleeve, 4, 4);
    p.setPen(QPen(kColumn, 1));
    p.drawLine(QPointF(36, 190), QPointF(144, 190));
    drawNote(p, QRectF(40, 92, 36, 40), QColor(0xD2, 0xDC, 0xEA, 170));
    drawDisc(p, QPointF(160, 140), 62);

    // Name and request.
    p.setFont(boldFont(34));
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRect(244, 92, 170, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellora"));
    p.setPen(kPale);
    p.drawText(QRect(242, 90, 170, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellora"));
    p.setFont(plainFont(14));
    p.setPen(kMenu);
    p.drawText(QRect(244, 138, 150, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        QStringLiteral("Please insert an audio CD"));
    p.setFont(plainFont(10));
    p.setPen(kColumn);
    p.drawText(
        QRect(0, 250, 417, 20), Qt::AlignCenter, QStringLiteral("Click here to visit the Vellora homepage"));
    p.setPen(QPen(kToolbar, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 416, 291));
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void paintWindowPictures(Pictures& out)
{
    out.emplace_back(QStringLiteral("background"), background());
    out.emplace_back(QStringLiteral("nodisc"), noDisc());
    out.emplace_back(QStringLiteral("app_icon"), appIconImage(48));
}

} // namespace skin
