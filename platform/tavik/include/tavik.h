// CD reader component: drive objects that list CD-ROM drives, read a disc's table of contents
// and raw audio sectors. Drives are real devices (libcdio) or disc images mapped by VELLORA_DRIVES
// or opened with TVK_MountImage.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define TVKCALL __stdcall
#else
#define TVKCALL
#endif

#if defined(_WIN32)
#if defined(TAVIK_BUILD)
#define TAVIK_API __declspec(dllexport)
#else
#define TAVIK_API __declspec(dllimport)
#endif
#else
#define TAVIK_API __attribute__((visibility("default")))
#endif

enum : uint32_t {
    TVK_SECTOR_SIZE = 2352,
    TVK_TOC_SIZE = 804,
};

// The slot order is the component's binary interface; never reorder.
struct I_TAVIKROM {
    // Slot 0: nonzero when the component is ready.
    virtual int32_t TVKCALL Init() = 0;
    // Slot 1: one letter per CD-ROM drive into letters (room for 26); returns the count.
    virtual int32_t TVKCALL EnumCDROMs(uint8_t* letters) = 0;
    // Slot 2: MMC READ TOC format 0 with logical sector addresses; nonzero on success.
    virtual int32_t TVKCALL ReadTOC(uint8_t* buffer, int32_t size, int32_t format) = 0;
    // Slot 3: reserved.
    virtual int32_t TVKCALL Reserved3() = 0;
    // Slot 4: count raw 2352-byte sectors from lba; unreadable sectors come back as zeros and 0.
    virtual int32_t TVKCALL ReadSectors(uint32_t lba, int32_t count, uint8_t* buffer) = 0;
    // Slot 5: reserved.
    virtual int32_t TVKCALL Reserved5() = 0;
    // Slot 6: bind the object to the drive with that letter; nonzero on success.
    virtual int32_t TVKCALL OpenCDROM(int32_t letter) = 0;
    // Slot 7: release the drive.
    virtual int32_t TVKCALL CloseCDROM() = 0;

protected:
    ~I_TAVIKROM() = default;
};

enum : uint32_t {
    TVK_DRIVE_IMAGE = 1, // a disc image rather than a device
    TVK_DRIVE_SEAMS = 2, // test faults (?bad=, ?flaky=) are injected into its reads
    TVK_DRIVE_DECODED
    = 4, // an image whose audio is decoded (WAVE, FLAC files): only the drive object reads it
};

extern "C" {
TAVIK_API int32_t TVKCALL TVK_CreateInstance(I_TAVIKROM** out);
TAVIK_API void TVKCALL TVK_DeleteInstance(I_TAVIKROM* object);
// What backs a drive letter: its device node or image sheet (zero-terminated, cut to size) and
// TVK_DRIVE_* flags, for readers that open it by other means (error-correcting reads). 1 when the
// letter names a drive, else 0.
TAVIK_API int32_t TVKCALL TVK_DescribeDrive(int32_t letter, char* path, int32_t size, uint32_t* flags);
// Opens a .cue or .toc image as one more drive for the rest of the process and returns its letter
// (the same one for the same sheet), or 0 with the reason in why (zero-terminated, cut to size).
TAVIK_API int32_t TVKCALL TVK_MountImage(const char* path, char* why, int32_t size);
}
