// The Trimmer ruler's choice of frames through restarts of tavro.exe: a DV
// clip in the Trimmer, its ruler right-clicked gives the ruler's menu, whose
// first item, Use Media Frame Rate, makes the ruler count the clip's own
// frames; the program closed keeps the choice (the preference "Trimmer Uses
// Media Frame Rate", metric 10455), and in the next run the same menu's Use
// Project Frame Rate takes it back, which is kept too.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrimmerUsesMediaFrameRate[] = L"10455";
constexpr wchar_t kRulerRateClip[] = L"clip.dv";

struct RulerRateForgotten {
  RulerRateForgotten() { DeleteStored(kTrimmerUsesMediaFrameRate); }
  ~RulerRateForgotten() { DeleteStored(kTrimmerUsesMediaFrameRate); }
};

// The ruler's menu of the Trimmer's strip, right-clicked on the ruler away
// from the cursor's handle, then the keys that choose its item.
bool PickFromRulerMenu(RunningProgram& program, HWND strip, const std::vector<WORD>& keys) {
  RECT ruler{};
  if (!program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &ruler); })) return false;
  const POINT at{ruler.left, ruler.top};
  if (!program.WaitUntil([&] {
        if (PopupMenuUp()) return true;
        program.RightClick(strip, at);
        return program.WaitUntil(PopupMenuUp, 3000);
      }))
    return false;
  TapKeys(keys);
  return program.WaitUntil([] { return !PopupMenuUp(); });
}

// One run: the clip in the Trimmer and the ruler's item chosen by its keys.
void ChooseInARun(const std::wstring& clip, const std::vector<WORD>& keys, const char* what) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = ShowTrimmerWithFile(program, clip);
  ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
  ASSERT_STEP(PickFromRulerMenu(program, strip, keys), program) << "no menu on the Trimmer's ruler for " << what;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrimmerRulerRateJourney, TheRulersFrameRateChoiceIsKeptForTheNextStart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const RulerRateForgotten forgotten;
  const std::wstring work = WorkFolder(L"TrimmerRulerRate");
  const std::wstring clip = work + kRulerRateClip;
  ASSERT_TRUE(CopyFileW((MediaFolder() + kRulerRateClip).c_str(), clip.c_str(), FALSE));
  // The menu's first item: Use Media Frame Rate.
  ASSERT_NO_FATAL_FAILURE(ChooseInARun(clip, {VK_DOWN, VK_RETURN}, "Use Media Frame Rate"));
  EXPECT_EQ(StoredNumber(kTrimmerUsesMediaFrameRate), 1) << "Use Media Frame Rate from the ruler's menu was not kept";
  ASSERT_NO_FATAL_FAILURE(ChooseInARun(clip, {'P'}, "Use Project Frame Rate"));  // Use &Project Frame Rate
  // Back at its default the preference is stored as no value at all.
  EXPECT_LE(StoredNumber(kTrimmerUsesMediaFrameRate), 0) << "Use Project Frame Rate from the ruler's menu was not kept";
}

}  // namespace
}  // namespace journey
