// A rendered program stream read back through the disc library's
// program-stream reader and checked against ffprobe: the pictures the video
// reader walks, the stamped packets of its index (presentation and decoding
// times), its duration and seeks to seeded frames of an intra-only stream;
// and its linear PCM sound through the LPCM reader against ffmpeg's decode.
#pragma once

#include <string>

namespace journey {

// "" when all holds, else what differs.
std::string CheckProgramStreamIndex(const std::wstring& file, const std::wstring& work, int probedFrames);
// The LPCM reader's bytes against ffmpeg's decode of the first sound stream
// to big-endian 16-bit samples; "" when they are the same.
std::string CheckProgramStreamLpcm(const std::wstring& file, const std::wstring& work);

}  // namespace journey
