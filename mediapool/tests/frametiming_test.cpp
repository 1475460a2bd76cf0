// The frame-timing report of real clips against ffprobe's reading of them:
// one line per frame ffprobe counts, the frame rate and size it reports,
// runs that add up in one file, a frame limit, and the combined report of
// several clips read side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dv/filecodecservice.h"
#include "kernel/fileio/dvcodecservice.h"
#include "mediapool/frametiming.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/tests/poolfixture.h"
#include "model/video/videocontext.h"
#include "preview/previewobject/previewprefs.h"

namespace {

std::wstring Fixture(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_POOL_FIXTURES", folder, MAX_PATH)) return L"";
  return std::wstring(folder) + L"\\" + name;
}

std::string Narrow(const std::wstring& w) {
  char text[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, text, sizeof(text), nullptr, nullptr);
  return text;
}

// What ffprobe said: key=value lines.
std::map<std::string, std::string> Probe(const std::wstring& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(Narrow(path));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

double Rate(const std::string& fraction) {
  const size_t slash = fraction.find('/');
  return slash == std::string::npos ? std::stod(fraction)
                                    : std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

struct Report {
  std::vector<std::vector<int>> blocks;  // frame numbers of each run
  std::vector<std::string> text;
};

Report Read(const std::wstring& path) {
  Report r;
  std::ifstream in(Narrow(path));
  std::string line;
  bool frames = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.text.push_back(line);
    if (line.rfind("Frame, Time", 0) == 0) {
      frames = true;
      r.blocks.emplace_back();
      continue;
    }
    if (line.rfind("Average FPS", 0) == 0) frames = false;
    if (frames && !line.empty()) {
      int f = -1;
      double t = 0, a = 0, b = 0;
      char c1, c2, c3;
      std::istringstream s(line);
      if (s >> f >> c1 >> t >> c2 >> a >> c3 >> b) r.blocks.back().push_back(f);
    }
  }
  return r;
}

std::string Value(const Report& r, const std::string& key) {
  for (const std::string& line : r.text) {
    const size_t at = line.find(key);
    if (at != std::string::npos) {
      std::string v = line.substr(at + key.size());
      v.erase(0, v.find_first_not_of(' '));
      return v;
    }
  }
  return "";
}

class FrameTimingTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    QzFio_InstallDVCodec(DV_FileCodecService());  // the DV clip decodes as in the program
  }
  void TearDown() override {
    QzFio_InstallDVCodec(nullptr);
    PoolTest::TearDown();
  }
  std::wstring Copy(const wchar_t* name) {
    const std::wstring from = Fixture(name), to = folder_.Path() + L"\\" + name;
    CopyFileW(from.c_str(), to.c_str(), FALSE);
    return to;
  }
};

TEST_F(FrameTimingTest, TheReportListsTheFramesFfprobeCounts) {
  if (GetFileAttributesW(Fixture(L"shaky.avi").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "the media pool fixtures are made by ctest (mediapool_fixtures)";
  const std::wstring clip = Copy(L"shaky.avi");
  ASSERT_NE(Import(clip), nullptr);
  const std::map<std::string, std::string> probe = Probe(Fixture(L"shaky.ffprobe"));
  const int frames = std::stoi(probe.at("nb_read_frames"));
  ASSERT_EQ(MediaPool_WriteFrameTiming(project, 3, 1.0, 0, 0, false), S_OK);
  ASSERT_EQ(MediaPool_WriteFrameTiming(project, 3, 1.0, 0, 10, false), S_OK);  // a second run, ten frames
  const Report r = Read(clip + kFrameTimingExtension);
  ASSERT_EQ(r.blocks.size(), 2u);
  ASSERT_EQ(static_cast<int>(r.blocks[0].size()), frames);
  for (int i = 0; i < frames; ++i) EXPECT_EQ(r.blocks[0][i], i);
  EXPECT_EQ(r.blocks[1].size(), 10u);
  EXPECT_EQ(std::stoi(Value(r, "Number of Frames:")), frames);
  EXPECT_NEAR(std::stod(Value(r, "vex.dFPS:")), Rate(probe.at("r_frame_rate")), 1e-6);
  EXPECT_EQ(std::stoi(Value(r, "bih.biWidth:")), std::stoi(probe.at("width")));
  EXPECT_EQ(std::abs(std::stoi(Value(r, "bih.biHeight:"))), std::stoi(probe.at("height")));
  EXPECT_EQ(Value(r, "Build Type:"), "FINAL");
  EXPECT_FALSE(Value(r, "Average FPS:").empty());
}

// The remove-unused button clicked with Ctrl, Alt and Shift held removes
// nothing and reads the frames as the preview asks for them: the active video
// context's quality, half size under the preview's Half stretch.
TEST_F(FrameTimingTest, TheButtonWithCtrlAltShiftReadsAtThePreviewsQualityAndStretch) {
  if (GetFileAttributesW(Fixture(L"shaky.avi").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "the media pool fixtures are made by ctest (mediapool_fixtures)";
  const std::wstring clip = Copy(L"shaky.avi");
  ASSERT_NE(Import(clip), nullptr);  // used by no event: the plain button would remove it
  const int context = Project_GetActiveVideoContext(project, FALSE);
  constexpr int32_t kDraft = 1;
  ASSERT_TRUE(SUCCEEDED(Project_SetPreviewQuality(project, context, kDraft, TRUE)));
  const int32_t quality = Project_GetPreviewQuality(project, context, FALSE) & 0xF;
  const int32_t stretch = g_previewPrefs.sizeMode;
  g_previewPrefs.sizeMode = 3;
  RECT button{};
  ASSERT_TRUE(SendMessageW(pool->toolbar, TB_GETRECT, kPoolCmdRemoveUnused, reinterpret_cast<LPARAM>(&button)));
  BYTE keys[256] = {}, held[256] = {};
  GetKeyboardState(keys);
  std::memcpy(held, keys, sizeof held);
  held[VK_CONTROL] = held[VK_MENU] = held[VK_SHIFT] = 0x80;
  SetKeyboardState(held);
  Click(pool->toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  SetKeyboardState(keys);
  g_previewPrefs.sizeMode = stretch;
  Pump();
  EXPECT_EQ(project->mediaList.GetCount(), 1) << "the held keys removed the unused clip";
  const Report r = Read(clip + kFrameTimingExtension);
  ASSERT_EQ(r.blocks.size(), 1u) << "no report was written";
  EXPECT_EQ(std::stoi(Value(r, "eQuality:")), quality);
  EXPECT_NEAR(std::stod(Value(r, "dScale:")), 0.5, 1e-9);
  EXPECT_EQ(std::stoi(Value(r, "cBitsPerPixel:")), 32);
}

TEST_F(FrameTimingTest, TheCombinedReportReadsEveryClipSideBySide) {
  if (GetFileAttributesW(Fixture(L"interlaced.avi").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "the media pool fixtures are made by ctest (mediapool_fixtures)";
  const std::wstring a = Copy(L"interlaced.avi"), b = Copy(L"shaky.avi");
  ASSERT_NE(Import(a), nullptr);
  ASSERT_NE(Import(b), nullptr);
  ASSERT_EQ(MediaPool_WriteFrameTiming(project, 3, 1.0, 0, 0, true), S_OK);
  // The file is named after the first clip in the list (path order).
  const std::wstring first = a < b ? a : b;
  const Report r = Read(first + kFrameTimingExtension);
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(std::stoi(Value(r, "Number of streams:")), 2);
  // As many rounds as the shorter clip has frames (ffprobe's count).
  const int fewer = std::min(std::stoi(Probe(Fixture(L"interlaced.ffprobe")).at("nb_read_frames")),
                             std::stoi(Probe(Fixture(L"shaky.ffprobe")).at("nb_read_frames")));
  EXPECT_EQ(static_cast<int>(r.blocks[0].size()), fewer);
  EXPECT_EQ(GetFileAttributesW(((a < b ? b : a) + kFrameTimingExtension).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
