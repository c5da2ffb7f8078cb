/*
 * Writes a WAV header counting no audio yet, appends PCM after it, and in finish rewrites the
 * header at offset 0 with the counted data size. Every write goes through requireWritten.
 */
#include "wav_writer.h"

#include "convert_error.h"
#include "destination.h"

#include "common/wav_header.h"

namespace morrel {

WavWriter::WavWriter(vlr::OutputFile& out)
    : out_(out)
{
    const auto header = vlr::makeWavHeader(0);
    requireWritten(out_, out_.write(header.data(), header.size()));
}

void WavWriter::append(const void* data, uint64_t bytes)
{
    // Checked before writing, so the file never holds more audio than the header can count, and
    // the cast in finish stays within kMaxWavDataBytes.
    if (dataBytes_ + bytes > vlr::kMaxWavDataBytes)
        throw ConvertError(out_.path().string(), "the audio is too long for a WAV file (over 4 GiB)");
    requireWritten(out_, out_.write(data, bytes));
    dataBytes_ += bytes;
}

void WavWriter::finish()
{
    const auto header = vlr::makeWavHeader(static_cast<uint32_t>(dataBytes_));
    requireWritten(out_, out_.writeAt(0, header.data(), header.size()));
}

} // namespace morrel
