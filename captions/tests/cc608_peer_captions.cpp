// Writes seeded random captions encoded by the 608 codec, each style in its
// own SCC file, sent one pair a frame through the caption side file
// (segmenter and SCC writer), and the codec's plain text of each caption
// (CC608_DataToText) with the frame it shows at, for ffmpeg's cc_dec to
// decode the same pairs at the same times (cc608_peer_check.py):
// - pop-on captions of one to three rows (every preamble address code,
//   mid-row code, special and extended character), shown at their end of
//   caption less the pairs before it, as the segmenter starts its record;
// - roll-up captions of two, three and four rows, one row each (roll-up,
//   carriage return, a preamble address code on row 15, the row), shown from
//   their roll-up code;
// - paint-on captions of one to three rows, each after an erase of the
//   screen; cc_dec times a paint-on screen from the erase that began it (the
//   last time it showed the screen), so their frame is the erase's.
// The captions keep to what both decoders show alike: rows in top-down
// order within the 32 columns after their indent, no blank at a row's start
// or end, a mid-row code only between two characters, an extended character
// only at a row's start (elsewhere a decoder lets it replace the character
// before it), never the same special character twice in a row (a doubled
// control pair), no apostrophe (0x27, which the peer shows as U+2019), and
// none of the four extended marks the peer shows as near ASCII forms (the
// quotes 0x12 0x26 and 0x12 0x29, the dash 0x12 0x2A, the bullet 0x12 0x2D)
// nor the backslash 0x13 0x2B, which the peer's text leaves unescaped.
// Usage: cc608_peer_captions <folder> [captions a style] [first seed]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionsidefile.h"
#include "captions/tables/cc608tables.h"

namespace {

// A caption's pairs and the time it shows: 10,000 captions then end before
// the 10 hours that the peer's ASS times (one digit of hours) can hold.
constexpr int kFramesPerCaption = 100;
constexpr int kMaxRows = 3;
constexpr int kMaxColumns = 32;

// The table rows of the characters by kind.
struct CharSets {
  std::vector<int> basic, special, extended;
  CharSets() {
    for (int row = 0; row < kCc608CharCount; ++row) {
      const CC608CharEntry& c = CC608_Char(row);
      // The first row of its code only (0x11 0x37 has two), and no blank.
      if (CC608_CharToUnicode(c.code1) != c.unicode || c.code1 == 0x20 || c.code1 == 0x27) continue;
      if (c.code1 <= 0xFF) basic.push_back(row);
      else if ((c.code1 >> 8) == 0x11) special.push_back(row);
      else if (c.code1 != 0x1226 && c.code1 != 0x1229 && c.code1 != 0x122A && c.code1 != 0x122D &&
               c.code1 != 0x132B) {
        extended.push_back(row);
      }
    }
  }
};

std::wstring RandomRow(std::mt19937& random, const CharSets& sets, int indent) {
  std::wstring row;
  int columns = 0;
  const int room = kMaxColumns - indent;
  const int length = std::min(static_cast<int>(random() % 20) + 2, room);
  auto pick = [&](const std::vector<int>& set) { return static_cast<wchar_t>(CC608_Char(set[random() % set.size()]).unicode); };
  if (random() % 3 == 0) {
    row += pick(sets.extended);
    ++columns;
  }
  bool lastWasChar = columns > 0;
  wchar_t lastSpecial = 0;
  while (columns < length - 1) {
    const unsigned kind = random() % 10;
    if (kind == 2) {
      const wchar_t special = pick(sets.special);
      if (special == lastSpecial) continue;
      row += special;
      lastSpecial = special;
      lastWasChar = true;
    } else if (kind == 0 && lastWasChar) {
      row += CC608_Command(kCc608FirstMidRowRow + static_cast<int>(random() % 16)).mnemonic;
      lastWasChar = false;
    } else if (kind == 1 && lastWasChar) {
      row += L' ';
      lastWasChar = false;
    } else {
      row += pick(sets.basic);
      lastWasChar = true;
    }
    if (kind != 2) lastSpecial = 0;
    ++columns;
  }
  if (!lastWasChar) row += pick(sets.basic);
  return row;
}

std::string Utf8(const wchar_t* text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const unsigned c = static_cast<uint16_t>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

namespace {

enum class Style { kPopOn, kRollUp, kPaintOn };

struct StyleFiles {
  Style style;
  const char* name;  // "<name>.scc" and "<name>_text.txt" in the folder
  int rollRows;      // of a roll-up style: 2, 3 or 4
};
constexpr StyleFiles kStyles[] = {{Style::kPopOn, "cc608_peer", 0},
                                  {Style::kRollUp, "cc608_peer_rollup", 2},
                                  {Style::kRollUp, "cc608_peer_rollup3", 3},
                                  {Style::kRollUp, "cc608_peer_rollup4", 4},
                                  {Style::kPaintOn, "cc608_peer_painton", 0}};
// The second byte of the roll-up code of 2, 3 and 4 rows is this plus the rows.
constexpr uint8_t kRollUpCodeBase = 0x23;

// One to three rows from a random row down, each after its preamble address code.
std::wstring RandomRows(std::mt19937& random, const CharSets& sets) {
  std::wstring markup;
  const int rows = static_cast<int>(random() % kMaxRows) + 1;
  int captionRow = static_cast<int>(random() % (15 - rows)) + 1;
  for (int r = 0; r < rows; ++r) {
    const int attribute = static_cast<int>(random() % 32);
    markup += CC608_Command(kCc608FirstRowCodeRow + 32 * (captionRow - 1) + attribute).mnemonic;
    const int indent = attribute >= 16 ? (attribute - 16) / 2 * 4 : 0;
    markup += RandomRow(random, sets, indent);
    captionRow += static_cast<int>(random() % 2) + 1;
    if (captionRow > 15) break;
  }
  return markup;
}

std::wstring Markup(Style style, int rollRows, std::mt19937& random, const CharSets& sets) {
  switch (style) {
    case Style::kPopOn:
      return L"{RCL}{ENM}" + RandomRows(random, sets) + L"{EOC}";
    case Style::kRollUp: {
      const int attribute = static_cast<int>(random() % 32);
      const int indent = attribute >= 16 ? (attribute - 16) / 2 * 4 : 0;
      return L"{RU" + std::to_wstring(rollRows) + L"}{CR}" + CC608_Command(kCc608FirstRowCodeRow + 32 * 14 + attribute).mnemonic +
             RandomRow(random, sets, indent);
    }
    case Style::kPaintOn:
      return L"{EDM}{RDC}" + RandomRows(random, sets);
  }
  return {};
}

// The frame cc_dec starts showing a caption of the style at, its pairs sent from `first`.
int64_t ShownFrame(Style style, int rollRows, const CCLib::CaptionData* data, int64_t first) {
  const size_t bytes = data->size - CCLib::kCaptionDataHeaderSize;
  auto is = [&](size_t b, uint8_t second) { return (data->data[b] & 0x7F) == 0x14 && (data->data[b + 1] & 0x7F) == second; };
  constexpr uint8_t kEndOfCaption = 0x2F, kErase = 0x2C;
  const uint8_t rollUp = static_cast<uint8_t>(kRollUpCodeBase + rollRows);
  const uint8_t starts = style == Style::kPopOn ? kEndOfCaption : style == Style::kRollUp ? rollUp : kErase;
  for (size_t b = 0; b < bytes; b += 2) {
    if (!is(b, starts)) continue;
    const int64_t frame = first + static_cast<int64_t>(b / 2);
    // A pop-on record starts at its end of caption less the pairs before it.
    return style == Style::kPopOn ? frame - static_cast<int64_t>(bytes / 2 - 2) : frame;
  }
  return -1;
}

int WriteStyle(const std::string& folder, const StyleFiles& files, int captions, int firstSeed, const CharSets& sets) {
  const std::string sccPath = folder + "/" + files.name + ".scc";
  const std::wstring sccWide(sccPath.begin(), sccPath.end());
  CCLib::CaptionSideFile scc;
  FILE* texts = fopen((folder + "/" + files.name + "_text.txt").c_str(), "wb");
  if (!texts || FAILED(scc.Open(sccWide.c_str(), 30000.0 / 1001.0))) return 1;
  for (int i = 0; i < captions; ++i) {
    const int seed = firstSeed + i;
    std::mt19937 random(static_cast<uint32_t>(seed));
    const std::wstring markup = Markup(files.style, files.rollRows, random, sets);
    CCLib::CaptionText request;
    request.channel = 0;
    request.text = markup.c_str();
    request.length = static_cast<int32_t>(markup.size());
    request.time = 0;
    CCLib::CaptionData* data = nullptr;
    if (FAILED(CC608_TextToData(&request, &data, true))) return 1;
    const int64_t first = static_cast<int64_t>(i + 1) * kFramesPerCaption;
    const size_t bytes = data->size - CCLib::kCaptionDataHeaderSize;
    if (bytes / 2 >= static_cast<size_t>(kFramesPerCaption)) {
      fprintf(stderr, "seed %d: %zu pairs do not fit the %d frames of a caption\n", seed, bytes / 2, kFramesPerCaption);
      return 1;
    }
    for (size_t b = 0; b < bytes; b += 2)
      if (FAILED(scc.AddFrame(first + static_cast<int64_t>(b / 2), CCLib::kTagCea608Field1, data->data + b, 2))) return 1;
    const int64_t shown = ShownFrame(files.style, files.rollRows, data, first);
    wchar_t* plain = nullptr;
    int32_t count = 0;
    if (shown < 0 || FAILED(CC608_DataToText(data, &plain, &count))) return 1;
    fprintf(texts, "%d\t%lld\t%s\n", seed, static_cast<long long>(shown), Utf8(plain, count).c_str());
    free(plain);
    free(data);
  }
  // An erase after the last caption: cc_dec shows a roll-up or paint-on
  // screen once the next packet comes.
  const int64_t end = static_cast<int64_t>(captions + 1) * kFramesPerCaption;
  const uint8_t erase[] = {0x94, 0x2C, 0x94, 0x2C};
  for (size_t b = 0; b < sizeof(erase); b += 2)
    if (FAILED(scc.AddFrame(end + static_cast<int64_t>(b / 2), CCLib::kTagCea608Field1, erase + b, 2))) return 1;
  const bool ok = scc.Commit() == S_OK && fclose(texts) == 0;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  const int captions = argc > 2 ? atoi(argv[2]) : 300;
  const int firstSeed = argc > 3 ? atoi(argv[3]) : 1;
  const CharSets sets;
  for (const StyleFiles& files : kStyles)
    if (WriteStyle(folder, files, captions, firstSeed, sets) != 0) return 1;
  return 0;
}
