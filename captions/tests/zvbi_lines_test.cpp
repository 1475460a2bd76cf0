// Line 21 against libzvbi: caption lines that libzvbi's raw VBI simulation
// drew, with the run-in rising anywhere from pixel 12 to 34, decode to the
// pairs it was given (make_zvbi_lines.sh writes them).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "captions/line21/line21waveform.h"

namespace {

std::wstring PeerFolder() {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_CAPTION_PEER", dir, MAX_PATH)) return {};
  return dir;
}

TEST(Line21Peer, LinesDrawnByLibzvbiDecodeExactly) {
  const std::wstring folder = PeerFolder();
  ASSERT_FALSE(folder.empty()) << "TAVRO_CAPTION_PEER is not set";
  FILE* raw = _wfopen((folder + L"\\zvbi_lines.uyvy").c_str(), L"rb");
  FILE* list = _wfopen((folder + L"\\zvbi_lines.txt").c_str(), L"r");
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(list, nullptr);
  std::vector<uint8_t> line(kLine21LineBytes);
  int start = 0, lines = 0;
  unsigned pair = 0;
  std::vector<int> starts;
  while (std::fscanf(list, "%d %x", &start, &pair) == 2) {
    ASSERT_EQ(std::fread(line.data(), 1, line.size(), raw), line.size()) << "line " << lines;
    uint8_t first = 0, second = 0;
    EXPECT_EQ(CCLib::DecodeLine21(line.data(), &first, &second), S_OK) << "run-in at " << start;
    EXPECT_EQ(first << 8 | second, static_cast<int>(pair)) << "run-in at " << start << ", line " << lines;
    if (starts.empty() || starts.back() != start) starts.push_back(start);
    ++lines;
  }
  std::fclose(raw);
  std::fclose(list);
  EXPECT_EQ(starts.size(), 23u) << "run-in positions 12 to 34";
  EXPECT_GT(lines, 400);
}

}  // namespace
