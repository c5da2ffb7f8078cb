#include "CoverImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstring>

namespace vellora {

namespace {

// The format the first bytes name; null for anything but JPEG and PNG, so no other decoder of the
// image plug-ins ever sees network bytes.
const char* CoverFormat(const uint8_t* bytes, size_t size)
{
    if (size >= 3 && std::memcmp(bytes, "\xFF\xD8\xFF", 3) == 0)
        return "jpeg";
    if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1A\n", 8) == 0)
        return "png";
    return nullptr;
}

} // namespace

QImage DecodeCover(const uint8_t* bytes, size_t size)
{
    if (!bytes || size > kMaxCoverFileBytes)
        return {};
    const char* format = CoverFormat(bytes, size);
    if (!format)
        return {};
    QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The largest cover as 32-bit pixels, in the megabytes the reader counts in.
    reader.setAllocationLimit(kMaxCoverSide * kMaxCoverSide * 4 / (1024 * 1024));
    const QSize side = reader.size();
    if (!side.isValid() || side.width() > kMaxCoverSide || side.height() > kMaxCoverSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace vellora
