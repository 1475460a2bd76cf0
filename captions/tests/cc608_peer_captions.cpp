// Writes seeded random pop-on captions (every preamble address code, mid-row
// code, special and extended character) encoded by the 608 codec as one SCC
// file, sent one pair a frame through the caption side file (segmenter and
// SCC writer), and the codec's plain text of each caption (CC608_DataToText)
// with the frame the segmenter starts its record at (its end of caption less
// the pairs before it), for ffmpeg's cc_dec to decode the same pairs at the
// same times (cc608_peer_check.py).
// The captions keep to what both decoders show alike: rows in top-down
// order within the 32 columns after their indent, no blank at a row's start
// or end, a mid-row code only between two characters, an extended character
// only at a row's start (elsewhere a decoder lets it replace the character
// before it), never the same special character twice in a row (a doubled
// control pair), no apostrophe (0x27, which the peer shows as U+2019), and
// none of the four extended marks the peer shows as near ASCII forms (the
// quotes 0x12 0x26 and 0x12 0x29, the dash 0x12 0x2A, the bullet 0x12 0x2D)
// nor the backslash 0x13 0x2B, which the peer's text leaves unescaped.
// Usage: cc608_peer_captions <folder> [captions] [first seed]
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

constexpr int kFramesPerCaption = 300;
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

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  const int captions = argc > 2 ? atoi(argv[2]) : 300;
  const int firstSeed = argc > 3 ? atoi(argv[3]) : 1;
  const std::string sccPath = folder + "/cc608_peer.scc";
  const std::wstring sccWide(sccPath.begin(), sccPath.end());
  CCLib::CaptionSideFile scc;
  FILE* texts = fopen((folder + "/cc608_peer_text.txt").c_str(), "wb");
  if (!texts || FAILED(scc.Open(sccWide.c_str(), 30000.0 / 1001.0))) return 1;
  const CharSets sets;
  for (int i = 0; i < captions; ++i) {
    const int seed = firstSeed + i;
    std::mt19937 random(static_cast<uint32_t>(seed));
    std::wstring markup = L"{RCL}{ENM}";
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
    markup += L"{EOC}";
    CCLib::CaptionText request;
    request.channel = 0;
    request.text = markup.c_str();
    request.length = static_cast<int32_t>(markup.size());
    request.time = 0;
    CCLib::CaptionData* data = nullptr;
    if (FAILED(CC608_TextToData(&request, &data, true))) return 1;
    const int64_t first = static_cast<int64_t>(i + 1) * kFramesPerCaption;
    const size_t bytes = data->size - CCLib::kCaptionDataHeaderSize;
    int64_t endOfCaption = -1;  // the frame of the first end of caption
    for (size_t b = 0; b < bytes; b += 2) {
      const int64_t frame = first + static_cast<int64_t>(b / 2);
      if (FAILED(scc.AddFrame(frame, CCLib::kTagCea608Field1, data->data + b, 2))) return 1;
      const bool isEndOfCaption = (data->data[b] & 0x7F) == 0x14 && (data->data[b + 1] & 0x7F) == 0x2F;
      if (endOfCaption < 0 && isEndOfCaption) endOfCaption = frame;
    }
    const int64_t shown = endOfCaption - static_cast<int64_t>(bytes / 2 - 2);
    wchar_t* plain = nullptr;
    int32_t count = 0;
    if (FAILED(CC608_DataToText(data, &plain, &count))) return 1;
    fprintf(texts, "%d\t%lld\t%s\n", seed, static_cast<long long>(shown), Utf8(plain, count).c_str());
    free(plain);
    free(data);
  }
  const bool ok = scc.Commit() == S_OK && fclose(texts) == 0;
  return ok ? 0 : 1;
}
