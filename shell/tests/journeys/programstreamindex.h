// A rendered program stream read back through the disc library's
// program-stream reader and checked against ffprobe: the pictures the video
// reader walks, the stamped packets of its index (presentation and decoding
// times), its duration and seeks to seeded frames of an intra-only stream.
#pragma once

#include <string>

namespace journey {

// "" when all holds, else what differs.
std::string CheckProgramStreamIndex(const std::wstring& file, const std::wstring& work, int probedFrames);

}  // namespace journey
