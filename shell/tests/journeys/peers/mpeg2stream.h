// What ffprobe and ffmpeg say of an MPEG-2 render's video stream: its
// container, size, rate, display aspect, field order, profile and level, and
// a decode of the whole file without a word.
#pragma once

#include <string>

namespace journey {

struct Mpeg2StreamFormat {
  const char* formatName;     // ffprobe's name of the container
  int width, height;
  const char* rate;           // ffprobe's r_frame_rate
  const char* displayAspect;
  const char* fieldOrder;     // ffprobe's: tt (top first), bb (bottom first), progressive
  const char* level;          // ffprobe's level number: 8 Main, 6 High-1440, 4 High
};

// "" when ffprobe reads the first video stream of `file` as Main profile
// MPEG-2 video of `want` and ffmpeg decodes the file without a message; else
// each difference, with what ffprobe printed. Files go to `work`.
std::string CheckMpeg2Stream(const std::wstring& file, const Mpeg2StreamFormat& want, const std::wstring& work);

}  // namespace journey
