// Writes seeded random 708 captions as the cc_data pairs of DTVCC packets,
// one caption every few seconds, and for each caption the codec's plain text
// (CC708_DataToText) and the text the window decoder shows (cc708screen.h)
// with the frames at which its window appears and goes,
// for mux.js's Cea708Stream to decode the same packets
// (cc708_peer_check.js): in one file the window templates filled with random
// text and encoded by the 708 codec, in another CEA-608 pop-on captions made
// into the 708 captions of CC1's service (cc708derive.h).
// Usage: cc708_peer_captions <folder> [captions]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708codec.h"
#include "captions/cc708/cc708derive.h"
#include "captions/screen/cc708screen.h"
#include "captions/tables/cc708tables.h"
#include "captions/tables/cc708vocabulary.h"

namespace {

constexpr int kFramesPerCaption = 150;
constexpr int kPairsPerFrame = 10;  // DTVCC pairs in one 29.97 frame
constexpr size_t kMaxBlockBytes = 31;
constexpr size_t kMaxPacketBytes = 126;  // size code 63, header included
constexpr uint8_t kCodeDsw = 0x89;
constexpr uint8_t kCodeReset = 0x8F;
constexpr int kPacketStart = 3, kPacketData = 2;

std::wstring RandomText(std::mt19937& random) {
  static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,!?\u00E9\u00FC";
  std::wstring text;
  const int rows = static_cast<int>(random() % 3) + 1;
  for (int r = 0; r < rows; ++r) {
    if (r) text += L"[br]";
    const int words = static_cast<int>(random() % 4) + 1;
    for (int w = 0; w < words; ++w) {
      if (w) text += L' ';
      const int letters = static_cast<int>(random() % 6) + 1;
      for (int l = 0; l < letters; ++l) text += kLetters[random() % (sizeof(kLetters) / sizeof(wchar_t) - 1)];
    }
  }
  return text;
}

// The cc_data pairs of one service's data: DTVCC packets of service blocks
// that end on code boundaries; `pairOfByte` gets, for each data byte, the
// index of the pair it travels in.
std::vector<std::pair<int, uint16_t>> Packets(const uint8_t* data, size_t size, int service, int* sequence,
                                              std::vector<size_t>* pairOfByte) {
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<std::vector<size_t>> blockBytes;
  for (size_t i = 0; i < size;) {
    std::vector<uint8_t> block;
    std::vector<size_t> indexes;
    while (i < size) {
      const size_t code = 1 + static_cast<size_t>(CC708_ParameterLength(data[i]));
      if (block.size() + code > kMaxBlockBytes) break;
      for (size_t k = 0; k < code; ++k) block.push_back(data[i + k]), indexes.push_back(i + k);
      i += code;
    }
    blocks.push_back(block);
    blockBytes.push_back(indexes);
  }
  std::vector<std::pair<int, uint16_t>> pairs;
  pairOfByte->assign(size, 0);
  for (size_t b = 0; b < blocks.size();) {
    std::vector<uint8_t> packet(1, 0);
    std::vector<std::pair<size_t, size_t>> placed;  // packet offset, data index
    while (b < blocks.size() && packet.size() + 1 + blocks[b].size() <= kMaxPacketBytes) {
      packet.push_back(static_cast<uint8_t>(service << 5 | blocks[b].size()));
      for (size_t k = 0; k < blocks[b].size(); ++k) {
        placed.emplace_back(packet.size(), blockBytes[b][k]);
        packet.push_back(blocks[b][k]);
      }
      ++b;
    }
    if (packet.size() & 1) packet.push_back(0);  // null padding
    packet[0] = static_cast<uint8_t>((*sequence & 3) << 6 | ((packet.size() / 2) & 0x3F));
    *sequence += 1;
    const size_t first = pairs.size();
    for (size_t k = 0; k < packet.size(); k += 2) {
      pairs.emplace_back(k == 0 ? kPacketStart : kPacketData, static_cast<uint16_t>(packet[k] << 8 | packet[k + 1]));
    }
    for (const auto& [offset, index] : placed) (*pairOfByte)[index] = first + offset / 2;
  }
  return pairs;
}

// A caption's service data: the window templates filled with random text,
// or CEA-608 pop-on captions of one to three rows made into the CEA-708
// caption of CC1's service (the first resetting the service). The last
// caption only deletes the windows (an erase of the 608 screen).
CCLib::CaptionData* RandomCaption(bool derived, int i, int captions, std::mt19937& random) {
  CCLib::CaptionData* data = nullptr;
  if (!derived) {
    wchar_t* markup = i < captions ? CC708_FillWindowTemplate(RandomText(random).c_str(), i % 2) : nullptr;
    const std::wstring m = markup ? markup : L"{DLW (01234567)}";
    free(markup);
    CCLib::Caption708Text request;
    request.service = 0;
    request.text = m.c_str();
    request.length = static_cast<int32_t>(m.size());
    return SUCCEEDED(CC708_MarkupToData(&request, &data)) ? data : nullptr;
  }
  std::wstring m = L"{EDM}";
  if (i < captions) {
    m = L"{RCL}{ENM}";
    const std::wstring text = RandomText(random);
    int row = 15 - static_cast<int>(std::count(text.begin(), text.end(), L'['));
    for (size_t at = 0; at <= text.size(); ++row) {
      const size_t end = std::min(text.find(L"[br]", at), text.size());
      wchar_t code[16];
      swprintf(code, 16, L"{R%02dWh}", row);
      // The 608 set has no \u00FC: its rows keep to letters, digits and marks.
      std::wstring line = text.substr(at, end - at);
      std::replace(line.begin(), line.end(), L'\u00FC', L'u');
      m += code + line;
      at = end + 4;
    }
    m += L"{EDM}{EOC}";
  }
  CCLib::CaptionText request;
  request.channel = 0;
  request.text = m.c_str();
  request.length = static_cast<int32_t>(m.size());
  CCLib::CaptionData* cea608 = nullptr;
  if (FAILED(CC608_TextToData(&request, &cea608, false)) || !cea608) return nullptr;
  const HRESULT hr = CC708_DeriveFrom608(cea608, i == 0, &data);
  free(cea608);
  return SUCCEEDED(hr) ? data : nullptr;
}

void AppendUtf8(unsigned c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The rows of the visible windows the window decoder holds, each from its
// first written cell to its last character, "[br]" between rows.
std::string ShownText(const CCLib::CC708ScreenState& state) {
  std::vector<std::string> rows;
  for (const CCLib::CC708Window& w : state.windows) {
    if (!w.defined || !w.visible) continue;
    for (int r = 0; r < w.rows; ++r) {
      int first = 0, last = w.columns - 1;
      while (first < w.columns && w.cells[r][first].ch == 0) ++first;
      while (last >= first && (w.cells[r][last].ch == 0 || w.cells[r][last].ch == L' ')) --last;
      std::string row;
      for (int c = first; c <= last; ++c) AppendUtf8(w.cells[r][c].ch ? w.cells[r][c].ch : L' ', &row);
      rows.push_back(row);
    }
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) text += (i ? "[br]" : "") + rows[i];
  return text;
}

// "<name>_cc.txt" (frame, pair type, pair) and "<name>_text.txt" (seed,
// frames shown from and to, text, the window decoder's text) in the folder.
int WriteCaptions(const std::string& folder, const char* name, bool derived, int captions) {
  FILE* cc = fopen((folder + "/" + name + "_cc.txt").c_str(), "wb");
  FILE* expected = fopen((folder + "/" + name + "_text.txt").c_str(), "wb");
  if (!cc || !expected) return 1;
  int sequence = 0;
  long long previousShown = -1;
  std::string previousText, previousShownText;
  CCLib::CC708Screen screen;
  for (int i = 0; i <= captions; ++i) {
    const int seed = i + 1;
    std::mt19937 random(static_cast<uint32_t>(seed));
    CCLib::CaptionData* data = RandomCaption(derived, i, captions, random);
    if (!data) return 1;
    const size_t size = data->size - CCLib::kCaptionDataHeaderSize;
    std::vector<size_t> pairOfByte;
    const auto pairs = Packets(data->data, size, 1, &sequence, &pairOfByte);
    const long long firstFrame = static_cast<long long>(i + 1) * kFramesPerCaption;
    for (size_t p = 0; p < pairs.size(); ++p) {
      fprintf(cc, "%lld %d %04x\n", firstFrame + static_cast<long long>(p) / kPairsPerFrame, pairs[p].first,
              pairs[p].second);
    }
    // The window goes with the next caption's DLW, its first code after any reset.
    if (previousShown >= 0) {
      const size_t dlw = data->data[0] == kCodeReset ? 1 : 0;
      const long long gone = firstFrame + static_cast<long long>(pairOfByte[dlw]) / kPairsPerFrame;
      fprintf(expected, "%d %lld %lld\t%s\t%s\n", seed - 1, previousShown, gone, previousText.c_str(),
              previousShownText.c_str());
    }
    // Shown at the DSW that ends the caption.
    for (size_t b = size; b-- > 0;) {
      if (data->data[b] == kCodeDsw && b + 1 < size) {
        previousShown = firstFrame + static_cast<long long>(pairOfByte[b]) / kPairsPerFrame;
        break;
      }
    }
    wchar_t* plain = nullptr;
    int32_t count = 0;
    previousText.clear();
    if (SUCCEEDED(CC708_DataToText(data, &plain, &count))) {
      for (int k = 0; k < count; ++k) AppendUtf8(static_cast<uint16_t>(plain[k]), &previousText);
    }
    free(plain);
    CCLib::CC708ScreenState shown{};
    if (FAILED(screen.RunRecord(data, &shown))) return 1;
    previousShownText = ShownText(shown);
    free(data);
  }
  const bool ok = fclose(cc) == 0 && fclose(expected) == 0;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  const int captions = argc > 2 ? atoi(argv[2]) : 100;
  if (WriteCaptions(folder, "cc708_peer", false, captions) != 0) return 1;
  return WriteCaptions(folder, "cc708_peer_derived", true, captions);
}
