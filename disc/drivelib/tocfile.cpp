#include "disc/drivelib/tocfile.h"

namespace {

// The first sector of a track's part of the image: its pregap, else its start.
int64_t FirstSector(const CueTrack& t) { return t.pregapSector >= 0 && t.pregapSector < t.startSector ? t.pregapSector : t.startSector; }

std::string Printable(const std::wstring& text, size_t count) {
  std::string out;
  for (wchar_t ch : text) {
    const bool digit = ch >= L'0' && ch <= L'9';
    const bool letter = (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z');
    if (digit || letter) out += static_cast<char>(ch >= L'a' && ch <= L'z' ? ch - 32 : ch);
  }
  return out.size() == count ? out : std::string();
}

std::string Quoted(const std::wstring& text) {
  std::string out;
  for (wchar_t ch : text)
    if (ch >= 0x20 && ch < 0x7F && ch != L'"' && ch != L'\\') out += static_cast<char>(ch);
  return "\"" + out + "\"";
}

// The CD-TEXT block of a title, in language block 0 (English).
std::string CdText(const std::string& quotedTitle) {
  return "CD_TEXT {\n  LANGUAGE 0 {\n    TITLE " + quotedTitle + "\n  }\n}\n";
}

// Whether any track has a title to write (the characters a table of contents takes).
bool AnyTitle(const std::vector<CueTrack>& tracks) {
  for (const CueTrack& t : tracks)
    if (Quoted(t.title).size() > 2) return true;
  return false;
}

}  // namespace

std::string TocFile_Text(const std::wstring& binName, const std::wstring& catalog, const std::vector<CueTrack>& tracks,
                         int64_t discSectors) {
  std::string toc = "// Samples are 16-bit little-endian: write with cdrdao --swap.\nCD_DA\n";
  const std::string mcn = Printable(catalog, 13);
  bool digits = !mcn.empty();
  for (char c : mcn) digits = digits && c >= '0' && c <= '9';
  if (digits) toc += "CATALOG \"" + mcn + "\"\n";
  // CD-TEXT with the tracks' titles: the disc's block maps language 0 to
  // English, and every track then has a title (an empty one when untitled).
  const bool cdText = AnyTitle(tracks);
  if (cdText) toc += "CD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n    TITLE \"\"\n  }\n}\n";
  for (size_t i = 0; i < tracks.size(); ++i) {
    const CueTrack& t = tracks[i];
    const int64_t first = FirstSector(t);
    const int64_t end = i + 1 < tracks.size() ? FirstSector(tracks[i + 1]) : discSectors;
    toc += "\n// Track " + std::to_string(t.number) + "\nTRACK AUDIO\n";
    toc += t.copyPermitted ? "COPY\n" : "NO COPY\n";
    toc += t.preEmphasis ? "PRE_EMPHASIS\n" : "NO PRE_EMPHASIS\n";
    toc += "TWO_CHANNEL_AUDIO\n";
    const std::string isrc = Printable(t.isrc, 12);
    if (!isrc.empty()) toc += "ISRC \"" + isrc + "\"\n";
    if (cdText) toc += CdText(Quoted(t.title));
    toc += "FILE " + Quoted(binName) + " " + (first ? CueSheet_Msf(first) : std::string("0")) + " " +
           CueSheet_Msf(end - first) + "\n";
    if (t.startSector > first) toc += "START " + CueSheet_Msf(t.startSector - first) + "\n";
    for (int64_t s : t.indexSectors) toc += "INDEX " + CueSheet_Msf(s - t.startSector) + "\n";
  }
  return toc;
}
