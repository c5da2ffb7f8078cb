// The drive object handed out by TVK_CreateInstance.
#include "tavik.h"

#include "disc_source.h"
#include "drive_map.h"
#include "faulty_source.h"
#include "mmc_toc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace tavik {

namespace {

class TavikRom final : public I_TAVIKROM {
public:
    // Init only sets the flag that EnumCDROMs and OpenCDROM check, and it always succeeds.
    int32_t TVKCALL Init() override
    {
        initialised_ = true;
        return 1;
    }

    // Letters are written one byte each with no terminator, so the caller's buffer needs room for
    // 26. The drive list is read afresh on every call.
    int32_t TVKCALL EnumCDROMs(uint8_t* letters) override
    {
        if (!initialised_ || !letters)
            return 0;
        int32_t count = 0;
        for (const auto& drive : currentDrives()) {
            if (count == 26)
                break;
            letters[count++] = static_cast<uint8_t>(drive.letter);
        }
        return count;
    }

    int32_t TVKCALL ReadTOC(uint8_t* buffer, int32_t size, int32_t format) override
    {
        if (!buffer || size <= 0)
            return 0;
        // Only format 0 is answered; any other format, or no open disc, leaves the buffer zeroed
        // and returns 0.
        if (!source_ || format != 0) {
            std::memset(buffer, 0, static_cast<size_t>(size));
            return 0;
        }
        // openSource already validated this layout, so buildMmcToc's zeroing path is not expected
        // here.
        return buildMmcToc(source_->layout(), buffer, static_cast<size_t>(size)) ? 1 : 0;
    }

    int32_t TVKCALL Reserved3() override { return 0; }

    int32_t TVKCALL ReadSectors(uint32_t lba, int32_t count, uint8_t* buffer) override
    {
        if (!buffer || count <= 0)
            return 0;
        if (!source_) {
            std::memset(buffer, 0, static_cast<size_t>(count) * TVK_SECTOR_SIZE);
            return 0;
        }
        // One unreadable sector makes the whole call return 0, though the other sectors are still
        // filled.
        return source_->readSectors(lba, static_cast<uint32_t>(count), buffer) ? 1 : 0;
    }

    int32_t TVKCALL Reserved5() override { return 0; }

    int32_t TVKCALL OpenCDROM(int32_t letter) override
    {
        if (!initialised_)
            return 0;
        // The old source is dropped first, so a failed open leaves no disc bound.
        source_.reset();
        for (const auto& drive : currentDrives()) {
            if (drive.letter != static_cast<char>(letter))
                continue;
            // The drive exists: bind to it even when empty, as a real drive opens without a disc.
            source_ = openSource(drive);
            // The call returns 1 even when openSource gave null; reads and ReadTOC then return 0,
            // as with an empty drive.
            return 1;
        }
        return 0;
    }

    int32_t TVKCALL CloseCDROM() override
    {
        source_.reset();
        return 1;
    }

    ~TavikRom() = default;

private:
    static std::unique_ptr<DiscSource> openSource(const DriveEntry& drive)
    {
        OpenError error;
        auto source = drive.image ? openImage(drive.path, error) : openDevice(drive.path, error);
        if (!source) {
            // An empty drive is normal; say why only when something was there to read.
            if (error.fault == OpenFault::Fault)
                std::fprintf(stderr, "Tavik_DLL: drive %c: %s\n", drive.letter, error.message.c_str());
            return nullptr;
        }
        if (auto why = validateLayout(source->layout()); !why.empty()) {
            std::fprintf(
                stderr, "Tavik_DLL: drive %c: unusable table of contents: %s\n", drive.letter, why.c_str());
            return nullptr;
        }
        // Faults are wrapped only after validation; FaultySource receives copies of the entry's
        // ranges.
        if (!drive.badSectors.empty() || !drive.flakySectors.empty())
            source = std::make_unique<FaultySource>(std::move(source), drive.badSectors, drive.flakySectors);
        return source;
    }

    bool initialised_ = false;
    std::unique_ptr<DiscSource> source_;
};

} // namespace
} // namespace tavik

extern "C" TAVIK_API int32_t TVKCALL TVK_CreateInstance(I_TAVIKROM** out)
{
    if (!out)
        return 0;
    *out = new (std::nothrow) tavik::TavikRom();
    // With nothrow new, a failed allocation sets *out to null and returns 0 instead of throwing.
    return *out ? 1 : 0;
}

extern "C" TAVIK_API void TVKCALL TVK_DeleteInstance(I_TAVIKROM* object)
{
    // Every object handed out comes from TVK_CreateInstance as a TavikRom, so the cast recovers
    // its real type.
    delete static_cast<tavik::TavikRom*>(object);
}

extern "C" TAVIK_API int32_t TVKCALL TVK_DescribeDrive(
    int32_t letter, char* path, int32_t size, uint32_t* flags)
{
    for (const auto& drive : tavik::currentDrives()) {
        if (drive.letter != static_cast<char>(letter))
            continue;
        if (path && size > 0) {
            // The path is cut to size - 1 bytes and always NUL-terminated.
            const size_t n = std::min(drive.path.size(), static_cast<size_t>(size - 1));
            std::memcpy(path, drive.path.data(), n);
            path[n] = 0;
        }
        if (flags) {
            *flags = (drive.image ? TVK_DRIVE_IMAGE : 0u)
                | (drive.badSectors.empty() && drive.flakySectors.empty() ? 0u : TVK_DRIVE_SEAMS);
            tavik::OpenError error;
            // The decoded flag needs the image opened; a sheet that fails to open simply lacks the
            // flag.
            if (drive.image)
                if (auto source = tavik::openImage(drive.path, error); source && source->decodedAudio())
                    *flags |= TVK_DRIVE_DECODED;
        }
        return 1;
    }
    return 0;
}

extern "C" TAVIK_API int32_t TVKCALL TVK_MountImage(const char* path, char* why, int32_t size)
{
    // This default message is what a null path reports.
    std::string error = "no image named";
    char letter = 0;
    try {
        if (path)
            letter = tavik::mountImage(path, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (why && size > 0) {
        // On success, why receives an empty string.
        const size_t n = letter ? 0 : std::min(error.size(), static_cast<size_t>(size - 1));
        std::memcpy(why, error.data(), n);
        why[n] = 0;
    }
    return letter;
}
