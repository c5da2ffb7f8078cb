#include "mp3_source.h"

#include "convert_error.h"
#include "info_tag.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>

namespace morrel {

namespace {

constexpr long kRate = 44100;
constexpr size_t kAlignment = 64;

void initLibrary()
{
    // A no-op in current libmpg123, required once per process by older ones.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

Mp3Source::Mp3Source(std::string path)
    : path_(std::move(path))
{
    initLibrary();
    int error = MPG123_OK;
    owner_.reset(mpg123_new(nullptr, &error));
    handle_ = owner_.get();
    if (!handle_)
        throw ConvertError(
            path_, std::string("the MP3 decoder could not start: ") + mpg123_plain_strerror(error));
    // Little-endian samples whatever the machine, no printouts of its own, gapless, mono to both channels.
    // Added to the defaults, which allow the library's resampler.
    const long flags = MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_FORCE_ENDIAN;
    if (mpg123_param(handle_, MPG123_ADD_FLAGS, flags, 0) != MPG123_OK
        || mpg123_format_none(handle_) != MPG123_OK
        || mpg123_format(handle_, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
        throw ConvertError(
            path_, std::string("the MP3 decoder refused its settings: ") + mpg123_strerror(handle_));
    if (mpg123_open(handle_, path_.c_str()) != MPG123_OK)
        throw ConvertError(path_, std::string("cannot open: ") + mpg123_strerror(handle_));
    struct stat st { };
    if (::stat(path_.c_str(), &st) == 0)
        fileSize_ = static_cast<uint64_t>(st.st_size);
    announcedFrames_ = announcedFrameCount(path_);
    std::span<const unsigned char> first;
    try {
        first = decode();
    } catch (const ConvertError& e) {
        throw ConvertError(path_, std::string("not an MP3 file (") + e.what() + ")");
    }
    // No samples at all is no MP3, except for a stream whose frames decode and whose Info tag trims
    // them all away: an encoder's rendering of an empty recording.
    const bool emptyRecording = announcedFrames_ && formatSeen_ && mpg123_tellframe(handle_) > 0;
    if (first.empty() && !emptyRecording)
        throw ConvertError(path_, "not an MP3 file (no decodable MPEG audio frames)");
    first_.assign(first.begin(), first.end());
}

void Mp3Source::Close::operator()(mpg123_handle_struct* handle) const
{
    mpg123_close(handle);
    mpg123_delete(handle);
}

size_t Mp3Source::roomNeeded() const
{
    return std::max(mpg123_outblock(handle_), first_.size()) + kAlignment;
}

std::span<const unsigned char> Mp3Source::next(std::span<unsigned char> room)
{
    if (room.size() < roomNeeded())
        throw std::logic_error("Mp3Source::next: too little room");
    if (!first_.empty()) {
        std::memcpy(room.data(), first_.data(), first_.size());
        const size_t bytes = first_.size();
        first_.clear();
        return room.first(bytes);
    }
    // The decoder writes into the caller's memory, so the audio is not copied on its way to the file.
    // Its synthesis wants aligned output; frames of 1152 stereo samples keep the alignment by themselves.
    const auto address = reinterpret_cast<uintptr_t>(room.data());
    const size_t skip = (kAlignment - address % kAlignment) % kAlignment;
    if (mpg123_replace_buffer(handle_, room.data() + skip, room.size() - skip) != MPG123_OK)
        throw ConvertError(
            path_, std::string("the MP3 decoder refused its buffer: ") + mpg123_strerror(handle_));
    const auto frame = decode();
    // Gapless trimming may leave the audio past the start of the room.
    if (!frame.empty() && frame.data() != room.data())
        std::memmove(room.data(), frame.data(), frame.size());
    return room.first(frame.size());
}

uint64_t Mp3Source::consumed() const
{
    // The start of the frame last parsed: finer than the reader's position, which moves in big steps.
    const off_t position = mpg123_framepos(handle_);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

std::span<const unsigned char> Mp3Source::decode()
{
    // One MPEG frame at a time, straight from the decoder's buffer: no copy, and fine-grained progress.
    while (!ended_) {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int rc = mpg123_decode_frame(handle_, &frame, &audio, &bytes);
        if (rc == MPG123_NEW_FORMAT) {
            checkFormat();
        } else if (rc == MPG123_DONE) {
            ended_ = true;
        } else if (rc != MPG123_OK) {
            throw ConvertError(path_, std::string("damaged MPEG audio stream: ") + mpg123_strerror(handle_));
        }
        if (bytes > 0 && audio)
            return { audio, bytes };
    }
    const off_t decoded = mpg123_tellframe(handle_);
    if (announcedFrames_ && decoded >= 0 && static_cast<uint64_t>(decoded) < *announcedFrames_)
        throw ConvertError(path_,
            "truncated: the Info tag announces " + std::to_string(*announcedFrames_)
                + " MPEG frames, the file holds " + std::to_string(decoded));
    return {};
}

void Mp3Source::checkFormat()
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate != kRate
        || channels != MPG123_STEREO || encoding != MPG123_ENC_SIGNED_16)
        throw ConvertError(path_, "the MP3 decoder cannot deliver 44100 Hz 16-bit stereo for this file");
    formatSeen_ = true;
}

} // namespace morrel
