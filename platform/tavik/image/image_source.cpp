// A disc image as a DiscSource: the sheet is parsed once, the bins stay open, reads go by extent.
#include "disc_source.h"

#include "image_limits.h"
#include "image_plan.h"
#include "sheets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace tavik {

namespace {

using image::kSectorBytes;

// Serves reads from the plan's extent list. The plan, with its open files, lives as long as the
// source.
class ImageSource final : public DiscSource {
public:
    explicit ImageSource(image::ImagePlan plan)
        : plan_(std::move(plan))
    { }

    const DiscLayout& layout() const override { return plan_.layout; }
    DiscText text() const override { return plan_.text; }
    bool decodedAudio() const override { return plan_.decoded(); }

    // Walks the range one extent at a time. Example: lba 100, count 10, with an extent [95,105):
    // the first pass takes min(110,105)-100 = 5 sectors, and the next starts at 105. A failed file
    // read clears ok but the walk goes on.
    bool readSectors(uint32_t lba, uint32_t count, uint8_t* out) override
    {
        bool ok = true;
        uint64_t pos = lba;
        // 64-bit, so lba + count cannot wrap.
        const uint64_t end = uint64_t { lba } + count;
        while (pos < end) {
            uint8_t* dest = out + (pos - lba) * kSectorBytes;
            // Checked before extentAt, which needs pos inside [0, leadout). The rest is zeroed and
            // the call fails, even when earlier sectors were read.
            if (pos >= plan_.layout.leadout) {
                std::memset(dest, 0, (end - pos) * kSectorBytes);
                return false;
            }
            const image::Extent& e = extentAt(static_cast<uint32_t>(pos));
            const uint64_t n = std::min<uint64_t>(end, uint64_t { e.lba } + e.count) - pos;
            if (e.file < 0)
                std::memset(dest, 0, n * kSectorBytes);
            else
                ok &= readFile(e, static_cast<uint32_t>(pos - e.lba), n, dest);
            pos += n;
        }
        return ok;
    }

private:
    // upper_bound finds the first extent starting after lba, and the one before it holds lba.
    // Extents at 0, 150 and 4000 with lba 200 give the one at 150. This needs the first extent to
    // start at 0.
    const image::Extent& extentAt(uint32_t lba) const
    {
        // Extents are in address order and cover the disc without holes.
        auto it = std::upper_bound(plan_.extents.begin(), plan_.extents.end(), lba,
            [](uint32_t value, const image::Extent& e) { return value < e.lba; });
        return *std::prev(it);
    }

    // skip counts sectors into the extent. A single-sector request is not retried and is zeroed at
    // once. The first attempt's result is returned even if every retry succeeds. Swapping leaves
    // zeroed sectors as zeros.
    bool readFile(const image::Extent& e, uint32_t skip, uint64_t sectors, uint8_t* dest)
    {
        image::ImageFile& file = *plan_.files[static_cast<size_t>(e.file)].file;
        const uint64_t at = e.offset + uint64_t { skip } * kSectorBytes;
        bool ok = file.read(at, sectors * kSectorBytes, dest);
        if (!ok) {
            // Sector by sector to learn which failed: those are zeros, the others keep their audio.
            for (uint64_t i = 0; i < sectors; ++i) {
                uint8_t* sector = dest + i * kSectorBytes;
                if (sectors > 1 && file.read(at + i * kSectorBytes, kSectorBytes, sector))
                    continue;
                std::memset(sector, 0, kSectorBytes);
            }
        }
        if (e.swap)
            for (size_t i = 0; i + 1 < sectors * kSectorBytes; i += 2)
                std::swap(dest[i], dest[i + 1]);
        return ok;
    }

    image::ImagePlan plan_;
};

// Lower-cased, so ".CUE" matches ".cue". Empty when the name has no extension.
std::string lowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Only a missing path or folder sets NoDisc. Other refusals leave fault as the caller set it.
std::unique_ptr<DiscSource> openSheet(const std::string& path, std::string& error, OpenFault& fault)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            fault = OpenFault::NoDisc;
            error = "no disc";
        } else {
            error = path + ": " + std::strerror(errno);
        }
        return nullptr;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string ext = lowerExtension(path);
    if (ext != ".cue" && ext != ".toc") {
        error = name + ": not a disc image sheet (.cue or .toc expected)";
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = name + ": not a regular file";
        return nullptr;
    }
    // Checked again after reading, because the file can grow between stat and read.
    if (static_cast<uint64_t>(st.st_size) > image::kMaxSheetBytes) {
        error = name + ": too large for a disc sheet";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // Reading to the end sets eof, which is expected. Any other failure state is a read error.
    if (!in.good() && !in.eof()) {
        error = name + ": cannot read: " + std::strerror(errno);
        return nullptr;
    }
    if (text.size() > image::kMaxSheetBytes) {
        error = name + ": too large for a disc sheet";
        return nullptr;
    }
    // A bare file name has no parent folder, so "." resolves the bins against the working
    // directory.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    auto source = sheetSource(text, folder.empty() ? "." : folder, ext == ".toc", error);
    if (!source)
        error = name + ": " + error;
    return source;
}

} // namespace

// Repeats the size bound because callers may pass text that did not come from a file.
std::unique_ptr<DiscSource> sheetSource(
    const std::string& text, const std::string& folder, bool toc, std::string& error)
{
    if (text.size() > image::kMaxSheetBytes) {
        error = "too large for a disc sheet";
        return nullptr;
    }
    image::ImagePlan plan;
    const bool ok
        = toc ? image::parseToc(text, folder, plan, error) : image::parseCue(text, folder, plan, error);
    if (!ok)
        return nullptr;
    return std::make_unique<ImageSource>(std::move(plan));
}

// Never throws: exceptions such as running out of memory become a message, with fault left at
// Fault.
std::unique_ptr<DiscSource> openImage(const std::string& path, OpenError& error)
{
    error = {};
    OpenFault fault = OpenFault::Fault;
    try {
        if (auto source = openSheet(path, error.message, fault))
            return source;
    } catch (const std::exception& e) {
        // Out of memory and the like: the caller gets a reason, never an exception.
        error.message = path + ": " + e.what();
    }
    error.fault = fault;
    return nullptr;
}

} // namespace tavik
