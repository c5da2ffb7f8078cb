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

uint32_t BigEndian32(const uint8_t* at)
{
    return uint32_t { at[0] } << 24 | uint32_t { at[1] } << 16 | uint32_t { at[2] } << 8 | at[3];
}

// Whether every chunk of a PNG file fits in the bytes there are. libpng allocates what a chunk's length
// field says before it reads the chunk, so a few hundred bytes claiming a 512 MB text chunk would cost
// that much memory for nothing.
bool PngChunksFit(const uint8_t* bytes, size_t size)
{
    size_t at = 8; // the signature
    while (size - at >= 12) { // length, type, CRC
        const uint64_t length = BigEndian32(bytes + at);
        if (length > size - at - 12)
            return false;
        const bool end = std::memcmp(bytes + at + 4, "IEND", 4) == 0;
        at += 12 + static_cast<size_t>(length);
        if (end)
            return true;
    }
    return at == size;
}

} // namespace

QImage DecodeCover(const uint8_t* bytes, size_t size)
{
    if (!bytes || size > kMaxCoverFileBytes)
        return {};
    const char* format = CoverFormat(bytes, size);
    if (!format || (std::strcmp(format, "png") == 0 && !PngChunksFit(bytes, size)))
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
