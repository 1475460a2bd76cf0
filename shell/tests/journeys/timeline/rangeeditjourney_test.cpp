// Range edits of the time selection with no event selected, end to end: a
// project of the two-second tone twice on one track (events at 0 and at 2
// seconds, the second where the frame grid places it) is opened, no event
// selected (Ctrl+Shift+A), a time typed for the cursor (Ctrl+G) and Shift+W
// selects from the start to it. Then one key, each on a fresh copy of the
// project: Ctrl+T (Edit.Trim) on the first second keeps what lies inside it
// (the second tone goes); on the first three seconds S (Edit.Split) splits
// every event that crosses an end of it, and Delete takes the selected time
// out of every track without closing the gap. Ctrl+S shows the events left
// in the saved project; Ctrl+Z then gives back both tones as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRangeEditTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kRangeEditOpenLastProject[] = L"10004";

struct Span {
  int64_t start, length;
  bool operator==(const Span& other) const { return start == other.start && length == other.length; }
};

std::ostream& operator<<(std::ostream& out, const Span& s) { return out << "[" << s.start << " + " << s.length << "]"; }

std::string Describe(const std::vector<Span>& spans) {
  std::string text;
  for (const Span& s : spans) text += " [" + std::to_string(s.start) + " + " + std::to_string(s.length) + "]";
  return text.empty() ? " none" : text;
}

std::vector<Span> AudioSpans(const ProjectSeen& project) {
  std::vector<Span> spans;
  for (const EventSeen& e : project.events)
    if (e.trackType == QZTRACK_AUDIO) spans.push_back({e.start, e.length});
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  return spans;
}


struct RangeEditCase {
  const char* name;
  const wchar_t* selectionEnd;  // typed as the cursor box takes it; Shift+W selects from 0 to it
  std::vector<WORD> keys;
  std::vector<Span> left;  // the tones' events after the key
};

TEST(RangeEditJourney, TrimSplitAndDeleteActOnTheTimeSelectionOnEveryTrack) {
  const std::wstring media = MediaFolder();
  if (media.empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  StoreNumber(kRangeEditOpenLastProject, 0);
  const std::wstring work = WorkFolder(L"RangeEditJourney");
  const std::wstring tone = work + L"tone.wav", made = work + L"tones.tav";
  ASSERT_TRUE(CopyFileW((media + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone) + L" " + Quoted(tone), made));
  const std::vector<Span> both = AudioSpans(ReadProject(made));
  ASSERT_EQ(both.size(), 2u) << Describe(both);
  const Span first = both[0], second = both[1];
  ASSERT_EQ(first.start, 0) << Describe(both);
  const int64_t end = 3 * kSecond, secondEnd = second.start + second.length;
  ASSERT_TRUE(second.start < end && end < secondEnd) << Describe(both);

  const RangeEditCase cases[] = {
      {"Ctrl+T trims to the selection", L"1.00", {VK_CONTROL, 'T'}, {{0, kSecond}}},
      {"S splits where the selection ends",
       L"3.00",
       {'S'},
       {first, {second.start, end - second.start}, {end, secondEnd - end}}},
      {"Delete takes the selected time out", L"3.00", {VK_DELETE}, {{end, secondEnd - end}}},
  };
  int n = 0;
  for (const RangeEditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring project = work + L"case" + std::to_wstring(++n) + L".tav";
    ASSERT_TRUE(CopyFileW(made.c_str(), project.c_str(), FALSE));
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND strip = program.FindChild(kRangeEditTrackView);
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
    program.PressKeys({VK_CONTROL, VK_SHIFT, 'A'});  // the project keeps the last event it added selected
    ASSERT_STEP(TypeCursorTime(program, strip, c.selectionEnd), program);
    program.PressKeys({VK_SHIFT, 'W'});
    program.PressKeys(c.keys);
    std::vector<Span> seen = AudioSpans(SavedWithKeys(program, project));
    EXPECT_EQ(seen, c.left) << "left:" << Describe(seen);
    program.PressKeys({VK_CONTROL, 'Z'});
    seen = AudioSpans(SavedWithKeys(program, project));
    EXPECT_EQ(seen, both) << "after Ctrl+Z:" << Describe(seen);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
