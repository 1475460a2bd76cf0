/*
 * Checks a rendered file in two runs and gathers what is wrong into one text, empty when nothing
 * is. ffprobe's values go to a file of their own and are compared key by key; then ffmpeg decodes
 * the file, and its words are read from peer.log, which must happen after that run.
 */
#include "shell/tests/journeys/peers/mpeg2stream.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

std::string Mpeg2StreamReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ffprobe's word for a key ("" when it printed none).
std::string Mpeg2StreamProbed(const std::string& text, const std::string& key) {
  // Takes the first "key=" anywhere in the text, not only at a line's start, so "width" would also
  // match inside "coded_width=" if that entry were requested. "width=720" gives "720".
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 1;
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

std::string CheckMpeg2Stream(const std::wstring& file, const Mpeg2StreamFormat& want, const std::wstring& work) {
  const std::wstring probe = work + L"mpeg2probe.txt";
  // Without this, a failed ffprobe run could leave an earlier result to be read as this file's.
  // With no probe file each value reads as empty and is reported as a difference.
  DeleteFileW(probe.c_str());
  RunHostProgram("ffprobe",
                 {"-v", "error", "-select_streams", "v:0", "-show_entries",
                  "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio,field_order,profile,level:"
                  "format=format_name",
                  "-of", "default=noprint_wrappers=1", "-o", UnixPath(probe), UnixPath(file)},
                 work);
  const std::string p = Mpeg2StreamReadAll(probe);
  const std::pair<const char*, std::string> expected[] = {
      {"codec_name", "mpeg2video"},
      {"format_name", want.formatName},
      {"width", std::to_string(want.width)},
      {"height", std::to_string(want.height)},
      {"r_frame_rate", want.rate},
      {"display_aspect_ratio", want.displayAspect},
      {"field_order", want.fieldOrder},
      {"profile", "Main"},
      {"level", want.level},
  };
  std::string differences;
  for (const auto& [key, value] : expected)
    if (const std::string seen = Mpeg2StreamProbed(p, key); seen != value)
      differences += std::string(key) + " " + seen + " (not " + value + "); ";
  if (!differences.empty()) differences += "ffprobe: " + p;
  const DWORD decoded =
      RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "warning", "-i", UnixPath(file), "-f", "null", "-"}, work);
  if (decoded != 0) differences += "ffmpeg ended with " + std::to_string(decoded) + "; ";
  // At warning level a good decode prints nothing, so text here counts against the file even when
  // ffmpeg ended with 0.
  if (const std::string said = Mpeg2StreamReadAll(work + L"peer.log"); !said.empty())
    differences += "ffmpeg's decode said: " + said;
  return differences;
}

}  // namespace journey
