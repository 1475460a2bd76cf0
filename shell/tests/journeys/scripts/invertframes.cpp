/*
 * Builds a project holding one generated clip and checks rendered frames of it byte by byte
 * against a computed inversion. The check takes two renders, one plain and one filtered, and works
 * back from each plain byte to the studio values that could have produced it. It inverts those and
 * converts them forward again through the same levels table, so the comparison includes the
 * writer's own conversion.
 */
#include "shell/tests/journeys/scripts/invertframes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/media/generatedmedia.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {

namespace {

constexpr wchar_t kInvertFramesColourGenerator[] = L"{Plume:net.tavro.test.colour}";
constexpr int64_t kInvertFramesMediumLength = 20000000;  // 2 s
constexpr int kInvertFramesWidth = 720, kInvertFramesHeight = 480;  // the program's new project: NTSC
constexpr int kInvertFramesLevelsStep = 1;  // the writer's rounding of the engine's values

// The writer's levels: the computer value of each studio value.
std::vector<uint8_t> InvertFramesStudioToFull() {
  // One row of 256 grey pixels, three equal bytes each, goes through the converter, so pixel v
  // comes back as the output for v and its first byte is enough.
  std::vector<uint8_t> row(256 * 3);
  for (int v = 0; v < 256; ++v) row[v * 3] = row[v * 3 + 1] = row[v * 3 + 2] = static_cast<uint8_t>(v);
  QzLevels_StudioToFull(row.data(), static_cast<ptrdiff_t>(row.size()), 256, 1, 3);
  std::vector<uint8_t> table(256);
  for (int v = 0; v < 256; ++v) table[v] = row[v * 3];
  return table;
}

// The invert filter's channel: towards its inverse by mix, rounded.
uint8_t InvertFramesInverted(int value, double mix) {
  // The cast truncates, so adding 0.5 rounds to nearest: 100 at mix 0.25 gives 100 + 13.75 + 0.5 =
  // 114.25, hence 114. A mix from 0 to 1 keeps the result within a byte.
  return static_cast<uint8_t>(value + mix * (255 - 2 * value) + 0.5);
}

}  // namespace

void MakeGeneratedColourProject(const std::wstring& work, const std::wstring& path) {
  // The name is appended directly, so `work` has to end with a path separator.
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, kInvertFramesColourGenerator, kInvertFramesMediumLength, &media, -1),
            S_OK);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kInvertFramesMediumLength), S_OK);
  QZTAKE pattern{};
  pattern.length = kInvertFramesMediumLength;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

void ExpectInvertedFrame(const std::wstring& plainOut, const std::wstring& filteredOut, int frame, double upperMix,
                         double lowerMix, const std::wstring& work) {
  // Built on the first call and reused for later frames.
  static const std::vector<uint8_t> levels = InvertFramesStudioToFull();
  const double fieldMix[2] = {upperMix, lowerMix};
  const std::vector<uint8_t> base = DecodedRgbFrame(plainOut, frame, work);
  const std::vector<uint8_t> seen = DecodedRgbFrame(filteredOut, frame, work);
  ASSERT_EQ(base.size(), size_t(kInvertFramesWidth) * kInvertFramesHeight * 3) << "frame " << frame;
  ASSERT_EQ(seen.size(), base.size()) << "frame " << frame;
  int wrong = 0;
  for (size_t i = 0; i < base.size(); ++i) {
    // Byte 2160 is pixel 720, the first of row 1, which takes `lowerMix`.
    const size_t row = i / 3 / kInvertFramesWidth;
    const double mix = fieldMix[row % 2];
    // The studio values the writer turns into the plain frame's value, and
    // what the filter makes of each, as the writer writes it, within a step.
    std::set<int> expected;
    // Several studio values can share one output, so every match adds its own candidates.
    for (int s = 0; s < 256; ++s) {
      if (levels[s] != base[i]) continue;
      const int v = levels[InvertFramesInverted(s, mix)];
      // The step may reach -1 or 256, which no byte equals, so no clamping is needed.
      for (int d = -kInvertFramesLevelsStep; d <= kInvertFramesLevelsStep; ++d) expected.insert(v + d);
    }
    // Mismatches are all counted, but the first three alone are printed.
    if (!expected.count(seen[i]) && wrong++ < 3)
      ADD_FAILURE() << "frame " << frame << " byte " << i << " (row " << row << "): " << int(seen[i]) << " over "
                    << int(base[i]) << " at mix " << mix;
  }
  EXPECT_EQ(wrong, 0) << "frame " << frame;
  std::printf("mix %.4f / %.4f at frame %d: first pixel %d %d %d over %d %d %d\n", upperMix, lowerMix, frame, seen[0],
              seen[1], seen[2], base[0], base[1], base[2]);
}

}  // namespace journey
