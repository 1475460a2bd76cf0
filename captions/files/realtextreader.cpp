// RealText: every "<time begin=...>" line starts a caption, which takes the
// lines up to the next one; "<br/>" breaks a row.
#include <cstring>
#include <string>

#include "captions/files/captiontextlines.h"
#include "captions/files/tagcaptions.h"
#include "captions/files/textreaders.h"

namespace CCLib {

namespace {

constexpr char kTimeMarker[] = "<time begin=";

// HH:MM:SS.hh around the first ':' after the marker.
int64_t BeginTime(const std::string& line, size_t marker) {
  const size_t colon = line.find(':', marker + sizeof(kTimeMarker) - 1);
  if (colon == std::string::npos) return 0;
  const int64_t h = CaptionText_DigitsAround(line, colon, -2, 2);
  const int64_t m = CaptionText_DigitsAround(line, colon, 1, 2);
  const int64_t s = CaptionText_DigitsAround(line, colon, 4, 2);
  const int64_t hundredths = CaptionText_DigitsAround(line, colon, 7, 2);
  return ((h * 3600 + m * 60 + s) * 1000 + hundredths * 10) * kCaptionTicksPerMillisecond;
}

std::string RealTextReaderEditedLine(std::string line) {
  for (const char* br : {"<br/>", "<br />", "<br>"}) {
    size_t at;
    while ((at = CaptionText_FindNoCase(line, br)) != std::string::npos) line.replace(at, strlen(br), kCaptionLineBreak);
  }
  return CaptionText_DropTags(line);
}

}  // namespace

HRESULT CaptionReader_ReadRealText(const CaptionReader& reader, const CaptionFileBytes& file) {
  TagCaptionRules rules;
  rules.marker = kTimeMarker;
  rules.maxLineBytes = kRealTextMaxLineBytes;
  rules.start = BeginTime;
  rules.edit = RealTextReaderEditedLine;
  return TagCaptions_Read(reader, file, rules);
}

}  // namespace CCLib
