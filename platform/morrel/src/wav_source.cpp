/*
 * Validates a WAV in two steps, the raw layout check and then libsndfile's own open. The file is
 * kept only if it belongs to the WAV family, has one or two channels and has a positive rate.
 * Every read goes through checked, which counts the frames read and demands exactly the frames
 * that should remain, so a file shorter than its header claims throws.
 */
#include "wav_source.h"

#include "convert_error.h"
#include "wav_layout_check.h"

namespace morrel {

namespace {

bool isWavFamily(int format)
{
    // Only the container bits are compared; the sample encoding is judged separately by
    // needsFloat.
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
        return true;
    default:
        return false;
    }
}

bool needsFloat(int format)
{
    // Wider than 16 bits or floating point; everything else, 8-bit and companded data included, is
    // read as short.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

} // namespace

WavSource::WavSource(std::string path)
    : path_(std::move(path))
{
    checkWavLayout(path_);
    // sf_open fills info_.
    file_.reset(sf_open(path_.c_str(), SFM_READ, &info_));
    if (!file_)
        throw ConvertError(path_, std::string("not a readable WAV file (") + sf_strerror(nullptr) + ")");
    if (!isWavFamily(info_.format))
        throw ConvertError(path_, "not a WAV file");
    if (info_.channels < 1 || info_.channels > 2)
        throw ConvertError(
            path_, std::to_string(info_.channels) + " channels: only mono and stereo can be encoded");
    if (info_.samplerate <= 0 || info_.frames < 0)
        throw ConvertError(path_, "invalid sample rate or length");
    fitsShort_ = !needsFloat(info_.format);
    // Integers read as float come scaled to -1..1; float data stays as it is and is clamped later.
    sf_command(file_.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
}

uint64_t WavSource::read(short* buffer, uint64_t count)
{
    return checked(sf_readf_short(file_.get(), buffer, static_cast<sf_count_t>(count)), count);
}

uint64_t WavSource::read(float* buffer, uint64_t count)
{
    return checked(sf_readf_float(file_.get(), buffer, static_cast<sf_count_t>(count)), count);
}

uint64_t WavSource::checked(sf_count_t got, uint64_t asked)
{
    // For example, with 10000 frames of which 9000 are read, asking for 4608 expects 1000. At the
    // end it expects 0, and that 0 ends the caller's loop.
    const uint64_t remaining = frames() - read_;
    const uint64_t expected = asked < remaining ? asked : remaining;
    if (got < 0 || static_cast<uint64_t>(got) != expected)
        throw ConvertError(path_,
            "read error after " + std::to_string(read_) + " of " + std::to_string(frames()) + " sample frames"
                + (sf_error(file_.get()) ? std::string(" (") + sf_strerror(file_.get()) + ")" : ""));
    read_ += static_cast<uint64_t>(got);
    return static_cast<uint64_t>(got);
}

} // namespace morrel
