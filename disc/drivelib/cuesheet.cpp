/*
 * Writes the cue sheet of a one-file audio disc and reads such a sheet back into tracks. Both
 * directions count in sectors, 75 a second, and turn them to and from "mm:ss:ff" text. The writer
 * leaves out optional fields that do not fit their form; the parser checks structure and time
 * order line by line, and hands over its tracks only when the whole sheet has passed.
 */
#include "disc/drivelib/cuesheet.h"

#include "kernel/vocabulary/discresults.h"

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
  // Separators are dropped and letters raised before the length is judged: "gb-abc-12-34567"
  // becomes the 12 characters "GBABC1234567". Any other length gives an empty string, and the
  // writer then omits the line.
  return out.size() == count ? out : std::string();
}

}  // namespace

std::string CueSheet_Msf(int64_t sector) {
  if (sector < 0) sector = 0;
  char text[32];
  // Sector 10,000 is 133 whole seconds and 25 frames: "02:13:25".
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
    // Holds only the short numbered lines; titles of any length are appended to the string
    // directly.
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
    // A negative pregap means none; one that does not lie before the start is not written, since
    // the parser wants rising times.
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

namespace {

// "mm:ss:ff" as a sector count; -1 when the text is no such time.
int64_t MsfSector(const std::string& text) {
  int minutes = 0, seconds = 0, frames = 0;
  char tail = 0;
  // The extra %c catches trailing text: it would make four conversions instead of three.
  if (std::sscanf(text.c_str(), "%d:%d:%d%c", &minutes, &seconds, &frames, &tail) != 3) return -1;
  if (minutes < 0 || minutes > 99 || seconds < 0 || seconds > 59 || frames < 0 || frames >= kFramesPerSecond) return -1;
  // "02:13:25" gives (2 x 60 + 13) x 75 + 25 = 10,000.
  return (int64_t(minutes) * 60 + seconds) * kFramesPerSecond + frames;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The text between the line's first pair of quotes, else the rest of the line.
std::string QuotedOrRest(const std::string& rest) {
  const size_t open = rest.find('"');
  if (open == std::string::npos) return rest;
  const size_t close = rest.find('"', open + 1);
  // With no closing quote the text runs to the end of the line.
  return rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

HRESULT CueSheet_Parse(const std::string& text, std::vector<CueTrack>* tracks) {
  if (!tracks) return E_POINTER;
  tracks->clear();
  std::vector<CueTrack> out;
  bool haveFile = false, haveStart = false;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line.erase(0, first);
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    // Trailing blanks are already gone, so a space in the line is followed by some other character
    // and the search cannot come back empty, which would make substr throw.
    const std::string rest = space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(' ', space));
    if (word == "FILE") {
      if (haveFile) return QZ_E_DISC_BADIMAGE;  // one BINARY file a disc
      haveFile = true;
    } else if (word == "TRACK") {
      int number = 0;
      char type[16] = {};
      // A track needs the FILE line before it and a number above the last one's, though gaps are
      // allowed. The track before it must have had its INDEX 01.
      if (!haveFile || std::sscanf(rest.c_str(), "%d %15s", &number, type) != 2 || std::string(type) != "AUDIO" ||
          number < 1 || number > 99 || (!out.empty() && (number <= out.back().number || !haveStart)))
        return QZ_E_DISC_BADIMAGE;
      CueTrack t;
      t.number = number;
      out.push_back(t);
      haveStart = false;
    } else if (word == "INDEX") {
      int index = -1;
      char time[16] = {};
      if (out.empty() || std::sscanf(rest.c_str(), "%d %15s", &index, time) != 2) return QZ_E_DISC_BADIMAGE;
      const int64_t sector = MsfSector(time);
      CueTrack& t = out.back();
      // The latest time in this track so far, or negative when it has none, which lets a first
      // INDEX 01 stand at sector 0.
      const int64_t last = t.indexSectors.empty() ? (haveStart ? t.startSector : t.pregapSector) : t.indexSectors.back();
      // Times must rise strictly within a track and lie beyond the previous track's INDEX 01. The
      // previous track's further indexes are not compared here; CdToc_FromCue drops those at or
      // past the track's end.
      if (sector < 0 || (last >= 0 && sector <= last) ||
          (out.size() > 1 && sector <= out[out.size() - 2].startSector))
        return QZ_E_DISC_BADIMAGE;
      if (index == 0 && !haveStart && t.pregapSector < 0) {
        t.pregapSector = sector;
      } else if (index == 1 && !haveStart) {
        t.startSector = sector;
        haveStart = true;
      } else if (haveStart && index == int(t.indexSectors.size()) + 2 && index <= 99) {
        t.indexSectors.push_back(sector);
      } else {
        return QZ_E_DISC_BADIMAGE;
      }
    } else if (word == "TITLE" && !out.empty()) {
      out.back().title = Wide(QuotedOrRest(rest));
    } else if (word == "ISRC" && !out.empty()) {
      out.back().isrc = Wide(rest);
    } else if (word == "FLAGS" && !out.empty()) {
      out.back().copyPermitted = rest.find("DCP") != std::string::npos;
      out.back().preEmphasis = rest.find("PRE") != std::string::npos;
    }
  }
  // The check at each TRACK line covers only the track before it, so the last one's INDEX 01 is
  // checked here. On failure the caller's list stays empty.
  if (out.empty() || !haveStart) return QZ_E_DISC_BADIMAGE;
  *tracks = std::move(out);
  return S_OK;
}
