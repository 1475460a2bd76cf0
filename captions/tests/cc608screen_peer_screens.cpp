// Writes seeded random captions as SCC files and the cells the CEA-608
// screen decoder shows after each (row, column, character, colour, style,
// background), for ffmpeg's cc_dec to decode the same pairs
// (cc608screen_peer_check.py) and ttconv to convert them to TTML
// (cc608screen_ttconv_check.py, CC1 to CC4): pop-on captions of CC1 to CC4 (one to three
// rows in top-down order), roll-up captions of two, three and four rows (one
// row a caption on the bottom row; in one file of three rows some captions go
// on in the row of the caption before) and paint-on captions (one to three
// rows after an erase, or in one file mostly added to the rows shown) of
// CC1. Each row is a preamble address code (any colour, italics, underline
// or indent), then letters, digits, special characters and extended
// characters with mid-row codes (colours, italics, underline), tab offsets
// and opaque background codes between them. The captions keep to what both
// decoders show alike: a mid-row code only after a character (the peer
// gives every mid-row code a cell of its own, the decoder none after an
// empty one), never text in the colour of its background (the decoder
// stores it as white on black), never the same special character twice in a
// row (the second is the first's doubled copy), no transparent space, and an
// extended character only right after its base character (the peer lets one
// replace any character before it, the decoder only its base).
// Usage: cc608screen_peer_screens <folder> [captions a file] [first seed]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/screen/cc608screen.h"
#include "captions/tables/cc608tables.h"

namespace {

constexpr int kSecondsPerCaption = 4;
constexpr int kMaxRows = 3;

// Colour suffixes of the preamble codes and mid-row codes in colour order
// (white, green, blue, cyan, red, yellow, magenta), and the backgrounds.
const wchar_t* const kPacColours[] = {L"Wh", L"Gr", L"Bl", L"Cy", L"Rd", L"Yl", L"Ma"};
const wchar_t* const kMidRowColours[] = {L"Wh", L"Gr", L"Bl", L"Cy", L"Rd", L"Yl", L"Ma"};
const wchar_t* const kBackgrounds[] = {L"{BgWh}", L"{BgGr}", L"{BgBl}", L"{BgCy}",
                                       L"{BgRd}", L"{BgYl}", L"{BgMa}", L"{BgBlk}"};
constexpr int kBlackBackground = 7;
constexpr wchar_t kTextCharacters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// kRollUpContinued: roll-up captions of which some go on in the row of the
// caption before (no carriage return, no preamble).
// kPaintOnOver: paint-on captions that mostly write over the rows shown (one
// in four erases them first).
enum class Style { kPopOn, kRollUp, kRollUpContinued, kPaintOn, kPaintOnOver };

// The special characters (first byte 0x11, second 0x30 to 0x3F) but the
// transparent space, which no decoder shows as a character.
std::vector<wchar_t> SpecialCharacters() {
  std::vector<wchar_t> out;
  for (uint16_t b = 0x30; b <= 0x3F; ++b)
    if (b != 0x39) out.push_back(static_cast<wchar_t>(CC608_CharToUnicode(static_cast<uint16_t>(0x1100 | b))));
  return out;
}

// The extended characters (first byte 0x12 or 0x13, second 0x20 to 0x3F)
// that replace a base character, but those the peer shows in other forms
// (the quotes 0x12 0x26 and 0x12 0x29, the dash 0x12 0x2A, the mark 0x12
// 0x2C, the bullet 0x12 0x2D) and the braces and backslash, which are the
// markup's and the peer's ASS text's own.
std::vector<wchar_t> ExtendedCharacters() {
  std::vector<wchar_t> out;
  for (uint16_t a = 0x12; a <= 0x13; ++a) {
    for (uint16_t b = 0x20; b <= 0x3F; ++b) {
      const uint16_t code = static_cast<uint16_t>(a << 8 | b);
      if (code == 0x1226 || code == 0x1229 || code == 0x122A || code == 0x122C || code == 0x122D) continue;
      const wchar_t c = static_cast<wchar_t>(CC608_CharToUnicode(code));
      if (c == L'{' || c == L'}' || c == L'\\' || !CC608_ExtendedCharacterBase(c)) continue;
      out.push_back(c);
    }
  }
  return out;
}

// Characters with mid-row, tab and background codes between them, within
// `room` columns; a continued row starts with a code (it follows the last
// character of the row). `fg` and `bg` are colour indices (0 white,
// kBlackBackground black) carried from row to row.
std::wstring Segments(std::mt19937& random, int room, bool continued, int* fg, int* bg) {
  static const std::vector<wchar_t> specials = SpecialCharacters();
  static const std::vector<wchar_t> extended = ExtendedCharacters();
  std::wstring m;
  int used = 0;
  wchar_t lastSpecial = 0;
  const int segments = 1 + static_cast<int>(random() % 4);
  for (int s = 0; s < segments && used < room - 2; ++s) {
    if (s > 0 || continued) {
      const unsigned kind = random() % 4;
      if (kind == 0) {
        int next = 0;
        do next = static_cast<int>(random() % 8);
        while (next == *fg);
        *bg = next;
        m += kBackgrounds[*bg];
      } else if (kind == 1) {
        int next = static_cast<int>(random() % 7);
        while (next == *bg) next = static_cast<int>(random() % 7);
        *fg = next;
        m += L"{";
        m += kMidRowColours[*fg];
        m += random() % 2 ? L"UTxt}" : L"Txt}";
        ++used;
      } else if (kind == 2) {
        m += random() % 2 ? L"{IUTxt}" : L"{ITxt}";
        ++used;
      } else {
        const int tab = 1 + static_cast<int>(random() % 3);
        m += L"{TabOff" + std::to_wstring(tab) + L"}";
        used += tab;
      }
      lastSpecial = 0;
    }
    const int length = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < length && used < room; ++k, ++used) {
      // Never the same special character twice in a row: the second would be the first's doubled copy.
      const wchar_t special = specials[random() % specials.size()];
      const unsigned kind = random() % 10;
      if (kind < 2 && special != lastSpecial) {
        m += special;
        lastSpecial = special;
      } else if (kind == 2) {
        // An extended character after its base, which it replaces in both decoders.
        const wchar_t e = extended[random() % extended.size()];
        m += CC608_ExtendedCharacterBase(e);
        m += e;
        lastSpecial = 0;
      } else {
        m += kTextCharacters[random() % (sizeof(kTextCharacters) / sizeof(wchar_t) - 1)];
        lastSpecial = 0;
      }
    }
  }
  return m;
}

// A row: its preamble address code, then its segments.
std::wstring Row(std::mt19937& random, int row, int* fg, int* bg) {
  std::wstring m;
  wchar_t pac[24];
  int column = 0;
  if (random() % 2 && *bg != 0) {
    column = static_cast<int>(random() % 7) * 4;
    swprintf(pac, 24, L"{R%02dIn%02dWh%ls}", row, column, random() % 2 ? L"U" : L"");
    *fg = 0;
  } else {
    int kind = 0;  // 7: white italics
    do kind = static_cast<int>(random() % 8);
    while ((kind == 7 ? 0 : kind) == *bg);
    *fg = kind == 7 ? 0 : kind;
    swprintf(pac, 24, L"{R%02d%ls%ls}", row, kind == 7 ? L"WhI" : kPacColours[*fg], random() % 2 ? L"U" : L"");
  }
  m += pac;
  return m + Segments(random, 31 - column, false, fg, bg);
}

// Pop-on: one to three rows in top-down order. Roll-up: one row a caption on
// the bottom row (continued: or the rest of the row before). Paint-on: one
// to three rows after an erase (over: or in empty rows of the screen shown). An end of
// caption or an erase starts the next caption on black; roll-up rows go on
// with the colours of the row before (`fg`, `bg`).
std::wstring Markup(Style style, std::mt19937& random, int rollRows, const CCLib::CC608Screen& screen, int* fg,
                    int* bg, bool* continued) {
  *continued = false;
  if (style == Style::kRollUpContinued) {
    // Goes on after the character before the cursor, while five columns are left.
    const CCLib::CC608Memory& shown = screen.memory[CCLib::CC608Screen::kDisplayed];
    const int column = screen.column;
    const bool after = screen.RollingUp() && column > 0 && column <= CCLib::kCc608LastColumn - 5 &&
                       shown.ch[screen.row][column - 1] && shown.ch[screen.row][column - 1] != L' ';
    if (after && random() % 2) {
      *continued = true;
      return Segments(random, CCLib::kCc608LastColumn - column, true, fg, bg);
    }
    style = Style::kRollUp;
  }
  if (style == Style::kRollUp) {
    std::wstring m = L"{RU" + std::to_wstring(rollRows) + L"}{CR}";
    return m + Row(random, 15, fg, bg);
  }
  const bool erase = style != Style::kPaintOnOver || random() % 4 == 0;
  if (erase) *bg = kBlackBackground;
  // The peer shows a paint-on screen as it stands at the next erase.
  *continued = !erase;
  std::wstring m = style == Style::kPopOn ? L"{RCL}{ENM}" : erase ? L"{RDC}{EDM}" : L"{RDC}";
  // Without an erase, only rows that hold nothing: the peer ends a row at
  // the last character written into it, so it would cut what the row held
  // after it (the decoder keeps it).
  auto unused = [&](int row) {
    if (erase) return true;
    const CCLib::CC608Memory& shown = screen.memory[CCLib::CC608Screen::kDisplayed];
    for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c)
      if (shown.ch[row - 1][c] && shown.ch[row - 1][c] != L' ') return false;
    return true;
  };
  std::vector<int> rows;
  const int count = 1 + static_cast<int>(random() % kMaxRows);
  for (int row = 1; row <= 15 && static_cast<int>(rows.size()) < count; ++row)
    if (random() % (16 - row) < static_cast<unsigned>(count - rows.size()) && unused(row)) rows.push_back(row);
  for (int row : rows) m += Row(random, row, fg, bg);
  return style == Style::kPopOn ? m + L"{EDM}{EOC}" : m;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// The shown cells that hold a character: "row,column,character,fg,style,bg" joined by ";".
std::string Cells(const CCLib::CC608Screen& screen) {
  std::string out;
  const CCLib::CC608Memory& m = screen.memory[CCLib::CC608Screen::kDisplayed];
  for (int r = 0; r < CCLib::kCc608ScreenRows; ++r) {
    if (!screen.RowShown(r)) continue;
    for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c) {
      if (!m.ch[r][c] || m.ch[r][c] == L' ') continue;
      char cell[64];
      snprintf(cell, sizeof(cell), "%s%d,%d,%s,%d,%d,%d", out.empty() ? "" : ";", r, c,
               Utf8(std::wstring(1, static_cast<wchar_t>(m.ch[r][c]))).c_str(), m.fg[r][c], m.style[r][c],
               m.bg[r][c]);
      out += cell;
    }
  }
  return out;
}

struct ScreenFile {
  const char* name;  // "<name>.scc" and "<name>_cells.txt"
  Style style;
  uint32_t channel;
  int rollRows;
};
constexpr ScreenFile kFiles[] = {
    {"screens_cc1", Style::kPopOn, 0, 0},          {"screens_cc3", Style::kPopOn, 2, 0},
    {"screens_cc2", Style::kPopOn, 1, 0},          {"screens_cc4", Style::kPopOn, 3, 0},
    {"screens_rollup2_cc1", Style::kRollUp, 0, 2}, {"screens_rollup3_cc1", Style::kRollUp, 0, 3},
    {"screens_rollup4_cc1", Style::kRollUp, 0, 4}, {"screens_rollup3_continued_cc1", Style::kRollUpContinued, 0, 3},
    {"screens_painton_cc1", Style::kPaintOn, 0, 0},          {"screens_painton_over_cc1", Style::kPaintOnOver, 0, 0},
};

int WriteFile(const std::string& folder, const ScreenFile& file, int captions, int firstSeed) {
  const uint32_t channel = file.channel;
  const std::string name = folder + "/" + file.name;
  FILE* scc = fopen((name + ".scc").c_str(), "wb");
  FILE* cells = fopen((name + "_cells.txt").c_str(), "wb");
  if (!scc || !cells) return 1;
  fprintf(scc, "Scenarist_SCC V1.0\r\n\r\n");
  CCLib::CC608Screen screen;
  if (FAILED(screen.SetChannel(channel))) return 1;
  int seconds = 0;
  int fg = 0, bg = kBlackBackground;
  for (int i = 0; i < captions; ++i) {
    const int seed = firstSeed + i;
    std::mt19937 random(static_cast<uint32_t>(seed));
    bool continued = false;
    const std::wstring markup = Markup(file.style, random, file.rollRows, screen, &fg, &bg, &continued);
    CCLib::CaptionText request;
    request.channel = static_cast<int32_t>(channel);
    request.text = markup.c_str();
    request.length = static_cast<int32_t>(markup.size());
    CCLib::CaptionData* data = nullptr;
    if (FAILED(CC608_TextToData(&request, &data, true))) return 1;
    data->channel = channel;
    seconds += kSecondsPerCaption;
    fprintf(scc, "%02d:%02d:%02d:00\t", seconds / 3600, seconds / 60 % 60, seconds % 60);
    const size_t bytes = data->size - CCLib::kCaptionDataHeaderSize;
    for (size_t b = 0; b < bytes; b += 2) fprintf(scc, "%s%02x%02x", b ? " " : "", data->data[b], data->data[b + 1]);
    fprintf(scc, "\r\n\r\n");
    if (FAILED(screen.FeedRecord(data, nullptr))) return 1;
    free(data);
    // A continued caption's seed is marked "+": the peer shows a roll-up
    // row as it stands at the next carriage return, a paint-on screen as it
    // stands at the next erase.
    fprintf(cells, "%s%d\t%s\n", continued ? "+" : "", seed, Cells(screen).c_str());
  }
  // The last caption ends at an erase.
  seconds += kSecondsPerCaption;
  fprintf(scc, "%02d:%02d:%02d:00\t%s\r\n", seconds / 3600, seconds / 60 % 60, seconds % 60,
          channel < 2 ? "942c 942c" : "152c 152c");
  return fclose(scc) == 0 && fclose(cells) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  const int captions = argc > 2 ? atoi(argv[2]) : 300;
  const int firstSeed = argc > 3 ? atoi(argv[3]) : 1;
  for (const ScreenFile& file : kFiles)
    if (WriteFile(folder, file, captions, firstSeed) != 0) return 1;
  return 0;
}
