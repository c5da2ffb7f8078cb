// Painting helpers shared by the pictures: anti-aliased painters, gradients and the small glyphs
// (disc, note, wave, arrows) the buttons and icons are drawn from.
#pragma once

#include <QColor>
#include <QGradient>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <utility>
#include <vector>

namespace skin {

using Pictures = std::vector<std::pair<QString, QImage>>;

// The pictures are painted once at scale 1 and once at scale 2 (for screens of twice the density).
void setScale(int scale);
int scale();

// A transparent (or filled) picture of the given logical size, scale times as many pixels each way.
QImage blank(int width, int height, const QColor& fill = Qt::transparent);
// Sets one logical pixel (a square of scale x scale pixels).
void setLogicalPixel(QImage& image, int x, int y, QRgb colour);

// A painter with anti-aliasing on.
void smooth(QPainter& p);

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom);

// The disc's sheen: a conical gradient starting at this angle (degrees, counter-clockwise) with these stops.
constexpr qreal kDiscSheenAngle = 35;
QGradientStops discSheenStops();
// A compact disc: silver-blue surface with a sheen, a hole and a rim.
void drawDisc(QPainter& p, const QPointF& centre, qreal radius);
// An eighth-note pair.
void drawNote(QPainter& p, const QRectF& box, const QColor& colour);
// A sound wave (a few bars of varied height).
void drawWave(QPainter& p, const QRectF& box, const QColor& colour);
// A fat arrow pointing right.
void drawArrow(QPainter& p, const QRectF& box, const QColor& colour);
// A triangle pointing right (dir = 1) or left (dir = -1).
void drawTriangle(QPainter& p, const QRectF& box, int dir, const QColor& colour);

// A bold sans-serif font of the given pixel size.
QFont boldFont(int pixelSize);
QFont plainFont(int pixelSize);

// The three looks of a button.
enum class Look { Normal, Up, Down };
inline const char* lookSuffix(Look look)
{
    return look == Look::Normal ? "_normal" : look == Look::Up ? "_up" : "_down";
}

// The program's icon, drawn on a 48 x 48 grid: painted at any size, and as SVG text with the same shapes.
QImage appIconImage(int size);
QString appIconSvg();
// The icon as a desktop installs it: hicolor/NxN/apps/NAME.png for the usual sizes and
// hicolor/scalable/apps/NAME.svg under the folder; false (with the reason on stderr) when a file fails.
bool writeDesktopIcons(const QString& folder, const QString& name);

void paintWindowPictures(Pictures& out);
void paintButtonPictures(Pictures& out);
void paintSmallPictures(Pictures& out);

} // namespace skin
