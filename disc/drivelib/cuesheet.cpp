#include "disc/drivelib/cuesheet.h"

#include <cstdio>

namespace {

constexpr int64_t kFramesPerSecond = 75;
constexpr size_t kIsrcChars = 12;
constexpr size_t kCatalogChars = 13;

// Cue sheets are plain ASCII: other characters and quotes are left out.
std::string Ascii(const std::wstring& text) {
  std::string out;
  for (wchar_t ch : text)
    if (ch >= 0x20 && ch < 0x7F && ch != L'"') out += static_cast<char>(ch);
  return out;
}

std::string Digits(const std::wstring& text, size_t count, bool alnum) {
  std::string out;
  for (wchar_t ch : text) {
    const bool digit = ch >= L'0' && ch <= L'9';
    const bool letter = (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z');
    if (digit || (alnum && letter)) out += static_cast<char>(ch >= L'a' && ch <= L'z' ? ch - 32 : ch);
  }
  return out.size() == count ? out : std::string();
}

}  // namespace

std::string CueSheet_Msf(int64_t sector) {
  if (sector < 0) sector = 0;
  char text[32];
  std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(sector / (60 * kFramesPerSecond)),
                static_cast<long long>(sector / kFramesPerSecond % 60), static_cast<long long>(sector % kFramesPerSecond));
  return text;
}

std::string CueSheet_Text(const std::wstring& binName, const std::wstring& catalog, const std::vector<CueTrack>& tracks) {
  std::string cue;
  const std::string mcn = Digits(catalog, kCatalogChars, false);
  if (!mcn.empty()) cue += "CATALOG " + mcn + "\r\n";
  cue += "FILE \"" + Ascii(binName) + "\" BINARY\r\n";
  for (const CueTrack& t : tracks) {
    char line[64];
    std::snprintf(line, sizeof(line), "  TRACK %02d AUDIO\r\n", t.number);
    cue += line;
    const std::string title = Ascii(t.title);
    if (!title.empty()) cue += "    TITLE \"" + title + "\"\r\n";
    if (t.copyPermitted || t.preEmphasis) {
      cue += "    FLAGS";
      if (t.copyPermitted) cue += " DCP";
      if (t.preEmphasis) cue += " PRE";
      cue += "\r\n";
    }
    const std::string isrc = Digits(t.isrc, kIsrcChars, true);
    if (!isrc.empty()) cue += "    ISRC " + isrc + "\r\n";
    if (t.pregapSector >= 0 && t.pregapSector < t.startSector) cue += "    INDEX 00 " + CueSheet_Msf(t.pregapSector) + "\r\n";
    cue += "    INDEX 01 " + CueSheet_Msf(t.startSector) + "\r\n";
    int index = 2;
    for (int64_t s : t.indexSectors) {
      std::snprintf(line, sizeof(line), "    INDEX %02d ", index++);
      cue += line + CueSheet_Msf(s) + "\r\n";
    }
  }
  return cue;
}
