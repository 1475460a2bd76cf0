// SAMI: every "<SYNC Start=ms>" line starts a caption, which takes the lines
// up to the next one; "</P>" breaks a row and "&nbsp;" is nothing. A caption
// with no text blanks the screen ("{EDM}"), from the second caption on.
#include <cstring>
#include <string>

#include "captions/files/captiontextlines.h"
#include "captions/files/textreaders.h"
#include "captions/files/tagcaptions.h"

namespace CCLib {

namespace {

constexpr char kSyncMarker[] = "<SYNC Start=";

// The value of "Start=": the digits between double quotes, or the digits
// that follow (files often leave the quotes out); -1 when there are none.
int64_t SyncStart(const std::string& line, size_t marker) {
  size_t at = marker + sizeof(kSyncMarker) - 1;
  const bool quoted = at < line.size() && line[at] == '"';
  if (quoted) ++at;
  size_t end = at;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  if (end == at || end - at > 12) return -1;
  if (quoted && (end >= line.size() || line[end] != '"')) return -1;
  return std::stoll(line.substr(at, end - at)) * kCaptionTicksPerMillisecond;
}

void ReplaceFirst(std::string* text, const std::string& what, const std::string& with) {
  const size_t at = CaptionText_FindNoCase(*text, what);
  if (at != std::string::npos) text->replace(at, what.size(), with);
}

std::string EditedLine(std::string line) {
  ReplaceFirst(&line, "</P>", kCaptionLineBreak);
  // Rows broken inside a paragraph.
  for (const char* br : {"<br>", "<br/>", "<br />"}) {
    size_t at;
    while ((at = CaptionText_FindNoCase(line, br)) != std::string::npos) line.replace(at, strlen(br), kCaptionLineBreak);
  }
  size_t space;
  while ((space = CaptionText_FindNoCase(line, "&nbsp")) != std::string::npos)
    line.erase(space, line.compare(space + 5, 1, ";") == 0 ? 6 : 5);
  return CaptionText_DropTags(line);
}

}  // namespace

HRESULT CaptionReader_ReadSami(const CaptionReader& reader, const CaptionFileBytes& file) {
  TagCaptionRules rules;
  rules.marker = kSyncMarker;
  rules.maxLineBytes = kSamiMaxLineBytes;
  rules.start = SyncStart;
  rules.edit = EditedLine;
  return TagCaptions_Read(reader, file, rules);
}

}  // namespace CCLib
