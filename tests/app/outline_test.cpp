// The window outline cut from the background picture's magenta corners.
#include "WindowOutline.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using vellora::OutlineRegion;
using vellora::OutlineVertices;

// The corner colour that OutlineVertices cuts away from the window.
constexpr QRgb kMagenta = 0xFFFF00FF;

// The first and last column of a row inside the region (-1 when the row is empty).
std::pair<int, int> rowRun(const QRegion& region, int y, int width)
{
    // Checks every column of row y against the region and keeps the first and last one inside it.
    int first = -1;
    int last = -1;
    for (int x = 0; x < width; ++x) {
        if (region.contains(QPoint(x, y))) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return { first, last };
}

TEST(WindowOutline, ProductBackgroundHasRoundedTopCorners)
{
    const QImage picture(QStringLiteral(":/skin/background.png"));
    ASSERT_EQ(picture.size(), QSize(574, 383));
    const QPolygon vertices = OutlineVertices(picture);
    ASSERT_EQ(vertices.size(), 2 * 383) << "every row gives a left and a right vertex";
    // The first six rows of the product picture narrow towards the top: row 0 keeps columns 6 to
    // 567 and row 5 keeps columns 1 to 572.
    const int left[6] = { 6, 4, 3, 2, 1, 1 };
    const int right[6] = { 567, 569, 570, 571, 572, 572 };
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(vertices[y], QPoint(left[y], y));
        EXPECT_EQ(vertices[2 * 383 - 1 - y], QPoint(right[y], y)) << "right vertices run from the bottom up";
    }
    const QRegion region = OutlineRegion(vertices, picture.size());
    for (int y = 0; y < 383; ++y) {
        const auto run = rowRun(region, y, 574);
        // Rows 6 and below span the full width, columns 0 to 573.
        const std::pair expected = y < 6 ? std::pair(left[y], right[y]) : std::pair(0, 573);
        EXPECT_EQ(run, expected) << "row " << y;
    }
}

TEST(WindowOutline, RowWithoutLeftVertexJoinsItsNeighbours)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Row 10: the ten scanned columns are magenta; row 11 starts at column 4.
    for (int x = 0; x < 10; ++x)
        picture.setPixel(x, 10, kMagenta);
    for (int x = 0; x < 4; ++x)
        picture.setPixel(x, 11, kMagenta);
    const QPolygon vertices = OutlineVertices(picture);
    EXPECT_EQ(vertices.size(), 2 * 20 - 1) << "the row adds no left vertex";
    // Row 10 adds no left vertex, so index 10 holds row 11's vertex at column 4.
    EXPECT_EQ(vertices[10], QPoint(4, 11));
    const QRegion region = OutlineRegion(vertices, picture.size());
    EXPECT_EQ(rowRun(region, 9, 40), std::pair(0, 39));
    EXPECT_EQ(rowRun(region, 10, 40), std::pair(2, 39)) << "halfway along the edge from (0,9) to (4,11)";
    EXPECT_EQ(rowRun(region, 11, 40), std::pair(4, 39));
}

TEST(WindowOutline, OnlyTenColumnsLeftAndElevenRightAreScanned)
{
    QImage picture(40, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 10; x < 30; ++x) // magenta deeper inside never cuts
        picture.setPixel(x, 0, kMagenta);
    for (int x = 29; x < 40; ++x) // all eleven right columns of row 1
        picture.setPixel(x, 1, kMagenta);
    for (int x = 30; x < 40; ++x) // ten of them in row 2: column 29 is found
        picture.setPixel(x, 2, kMagenta);
    const QPolygon vertices = OutlineVertices(picture);
    // Row 1 is magenta in all eleven right columns and adds no right vertex, which leaves 7
    // vertices.
    EXPECT_EQ(vertices.size(), 2 * 4 - 1);
    EXPECT_TRUE(vertices.contains(QPoint(29, 2)));
    const QRegion region = OutlineRegion(vertices, picture.size());
    EXPECT_EQ(rowRun(region, 0, 40), std::pair(0, 39));
    // At row 1, the edge from (39,0) to (29,2) lies halfway along, at column 34.
    EXPECT_EQ(rowRun(region, 1, 40), std::pair(0, 34)) << "joins (39,0) and (29,2)";
    EXPECT_EQ(rowRun(region, 2, 40), std::pair(0, 29));
}

TEST(WindowOutline, AllMagentaPictureKeepsTheWholeWindow)
{
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(kMagenta);
    const QPolygon vertices = OutlineVertices(picture);
    // With every row fully magenta no vertex is found, and an empty polygon gives a region
    // covering the whole picture.
    EXPECT_TRUE(vertices.isEmpty());
    EXPECT_EQ(OutlineRegion(vertices, picture.size()), QRegion(0, 0, 30, 10));
}

} // namespace
