// The disc information window's cover decoder: pictures from the network are measured before they are
// decoded, and only JPEG and PNG files of a cover's size become pictures.
#include "CoverImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <string>

#include <sys/resource.h>

namespace {

std::string encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

QImage decode(const std::string& bytes)
{
    return vellora::DecodeCover(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

TEST(CoverImage, DecodesCoversAndRefusesWhatNoCoverIs)
{
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    const std::string png = encoded(small, "PNG");
    for (const std::string& file : { png, encoded(small, "JPEG") }) {
        ASSERT_GT(file.size(), 8u);
        EXPECT_EQ(decode(file).size(), QSize(40, 30));
    }

    QImage wide(vellora::kMaxCoverSide + 1, 1, QImage::Format_RGB32);
    wide.fill(Qt::black);
    // A header claiming 60000 x 60000 pixels in a file of a few hundred bytes: refused on the header.
    std::string giant = png;
    for (size_t at : { 16u, 20u }) // IHDR width and height, big-endian
        giant.replace(at, 4, std::string("\x00\x00\xEA\x60", 4));
    QImage other(8, 8, QImage::Format_RGB32);
    other.fill(Qt::blue);
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        { "wider than any cover", encoded(wide, "PNG") },
        { "a giant in the header", giant },
        { "cut short", png.substr(0, png.size() / 2) },
        { "a BMP", encoded(other, "BMP") },
        { "nothing", "" },
        { "larger than any cover file", "\xFF\xD8\xFF" + std::string(vellora::kMaxCoverFileBytes, 'x') },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(decode(r.bytes).isNull());
    }
    EXPECT_TRUE(vellora::DecodeCover(nullptr, 10).isNull());
}

// libpng allocates what a chunk's length says before reading it: a 137-byte file whose text chunk claimed
// 512 MB cost that much memory. The process's peak memory must not move by more than a cover's worth.
TEST(CoverImage, AChunkLongerThanTheFileCostsNoMemory)
{
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    const std::string png = encoded(small, "PNG");
    const size_t end = png.rfind("IEND") - 4;
    const std::string lying = png.substr(0, end)
        + std::string("\x20\x00\x00\x25tEXtdate:x\x01\x02\x03\x04", 18) + png.substr(end);
    auto peakKb = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKb();
    EXPECT_TRUE(decode(lying).isNull());
    EXPECT_LT(peakKb() - before, 100 * 1024) << "KB";
}
