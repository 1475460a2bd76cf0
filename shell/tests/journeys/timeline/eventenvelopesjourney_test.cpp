// The events' envelopes and the tracks' have a shown switch each in the
// stored settings ("Show Event Envelopes" 10023, "Show Track Envelopes"
// 10098): started with the events' off, the strip draws the track's volume
// line in its row and no line of the event's own volume envelope; View >
// Show Envelopes then hides both, again shows both (the event's line now
// drawn in the event) and hides both once more, and the closed program
// keeps both switches off.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventplacement.h"
#include "model/edit/trackcopy.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/envelopes/envelopepaint.h"

namespace journey {
namespace eventenvelopes {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEventEnvelopesStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kEventEnvelopesShowEvents[] = L"10023";  // Show Event Envelopes
constexpr wchar_t kEventEnvelopesShowTracks[] = L"10098";  // Show Track Envelopes
constexpr wchar_t kEventEnvelopesOpenLast[] = L"10004";
constexpr wchar_t kEventEnvelopesShownKinds[] = L"10158";  // bit n: envelopes of kind n shown
constexpr DWORD kEventEnvelopesVolumeShown = 1;
constexpr int64_t kEventEnvelopesFirstAt = 5 * kSecond;   // the event with the envelope
constexpr int64_t kEventEnvelopesSecondAt = 8 * kSecond;  // a copy, to measure the zoom by
constexpr float kEventEnvelopesTrackLevel = 1.0f;         // the track's line, half way up its range
constexpr float kEventEnvelopesEventLevel = 0.25f;        // the event's line, low in the event
constexpr int kEventEnvelopesColumnHeight = 160;          // pixels down from the button's top
constexpr int kEventEnvelopesAboveTheButton = 48;  // the button sits low in the row: up to the row's top
constexpr DWORD kEventEnvelopesSettleMs = 250;


// The tone's project made two events of the tone on its track, at 5 s (its
// own volume envelope flat low) and 8 s, and a flat track volume envelope.
HRESULT EventEnvelopesMake(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  QZTRACK* track = Project_GetTrackAt(project, 0);
  QZEVENT* first = track && track->events && track->events->count == 1 ? *QzList_Item<QZEVENT*>(track->events, 0) : nullptr;
  QZEVENT* second = nullptr;
  hr = first ? Event_CopyToTrack(project, track, first, &second) : E_FAIL;
  if (SUCCEEDED(hr)) hr = Event_Move(project, second, kEventEnvelopesSecondAt, nullptr, FALSE);
  if (SUCCEEDED(hr)) hr = Event_Move(project, first, kEventEnvelopesFirstAt, nullptr, FALSE);
  for (QZEVENT* e : {first, second})
    if (e) e->flags &= ~QZEVENT_F_SELECTED;
  if (SUCCEEDED(hr)) {
    EnvelopeList_Clear(&track->envelopes);
    const tQZENVELOPE_PT level[] = {{0, kEventEnvelopesTrackLevel, kCurveLinear}};
    hr = EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 1, level);
  }
  if (SUCCEEDED(hr)) {
    const tQZENVELOPE_PT low[] = {{0, kEventEnvelopesEventLevel, kCurveLinear}};
    hr = EnvelopeList_Add(&first->envelopes, first->start, first->length, 0, 2, 1, kEnvVolume, 1, low);
  }
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

// A one-pixel column of the strip (its client coordinates) as the strip
// paints it, read once two reads in a row agree.
std::vector<uint32_t> EventEnvelopesColumn(RunningProgram& program, HWND strip, int x, int top) {
  std::vector<uint32_t> seen;
  auto column = [&](std::vector<uint32_t>* out) {
    Picture picture;
    out->clear();
    if (!AskWindowPicture(program, strip, &picture) || x < 0 || x >= picture.width) return false;
    for (int y = std::max(top, 0); y < std::min(top + kEventEnvelopesColumnHeight, picture.height); ++y)
      out->push_back(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
    return !out->empty();
  };
  program.WaitUntil([&] {
    std::vector<uint32_t> earlier;
    if (!column(&earlier)) return false;
    Sleep(kEventEnvelopesSettleMs);
    return column(&seen) && seen == earlier;
  });
  return seen;
}

// The pixels of the volume envelopes' line colour in a column of the strip
// (the factory colour: the journeys' prefix keeps no scheme of its own).
int EventEnvelopesLinePixels(const std::vector<uint32_t>& column) {
  const COLORREF c = g_envelopeDrawSettings.colours[kEnvelopeColoursNormal][EnvelopeType_ColourIndex(kEnvVolume)];
  const uint32_t rgb = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  return static_cast<int>(std::count(column.begin(), column.end(), rgb));
}

// The strip painted anew, as it shows the program's state now: the repaint
// returns once the strip has painted (its paint is sent to it).
void EventEnvelopesRepaint(HWND strip) { RedrawWindow(strip, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }

// View > Show Envelopes as the menu gives it to the frame, sent: it returns
// once the program has run the command, and the strip is painted after it
// (a read of the strip asked for before then shows the lines as they were).
bool EventEnvelopesShowEnvelopes(RunningProgram& program, HWND strip) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(program.Frame(), WM_COMMAND, CMD_VIEW_SHOW_ENVELOPES, 0, SMTO_NORMAL, kStepTimeoutMs,
                           &result))
    return false;
  EventEnvelopesRepaint(strip);
  return true;
}

struct EventEnvelopesLook {
  int row;    // line pixels beside the event, in the track's row
  int event;  // line pixels inside the event
};

TEST(EventEnvelopesJourney, TheEventsAndTheTracksEnvelopesHaveTheirOwnStoredShowSwitch) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kEventEnvelopesOpenLast, 0);
  StoreNumber(kEventEnvelopesShowEvents, 0);
  StoreNumber(kEventEnvelopesShowTracks, 1);
  StoreNumber(kEventEnvelopesShownKinds, kEventEnvelopesVolumeShown);
  const std::wstring work = WorkFolder(L"event envelopes");
  const std::wstring saved = work + L"envelopes.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), saved));
  ASSERT_EQ(EventEnvelopesMake(saved), S_OK);
  const ProjectSeen made = ReadProject(saved);
  ASSERT_EQ(made.events.size(), 2u);
  const int64_t length = made.events[0].length;

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kEventEnvelopesStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  // The key taken in before the strip is asked where its events lie (an
  // answer is sent back at once, ahead of the typed key).
  ASSERT_EQ(WaitForInputIdle(program.Process(), kStepTimeoutMs), 0u) << "the program did not take Home in";
  EventEnvelopesRepaint(strip);
  RECT first{0, 0, 0, 0}, second{1, 0, 0, 0};  // the events' FX buttons, at their right ends
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &first); }),
              program);
  ASSERT_STEP(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &second), program);
  const double perSecond =
      static_cast<double>(second.right - first.right) * kSecond / (kEventEnvelopesSecondAt - kEventEnvelopesFirstAt);
  ASSERT_GT(perSecond, 0.0);
  const int firstLeft = first.right - static_cast<int>(perSecond * length / kSecond);
  const int besideX = firstLeft - static_cast<int>(perSecond);  // a second before the event
  const int insideX = (firstLeft + first.left) / 2;
  const int top = first.top - kEventEnvelopesAboveTheButton;
  auto look = [&] {
    return EventEnvelopesLook{EventEnvelopesLinePixels(EventEnvelopesColumn(program, strip, besideX, top)),
                              EventEnvelopesLinePixels(EventEnvelopesColumn(program, strip, insideX, top))};
  };

  const EventEnvelopesLook started = look();
  ASSERT_STEP(EventEnvelopesShowEnvelopes(program, strip), program);
  const EventEnvelopesLook hidden = look();
  ASSERT_STEP(EventEnvelopesShowEnvelopes(program, strip), program);
  const EventEnvelopesLook shown = look();
  ASSERT_STEP(EventEnvelopesShowEnvelopes(program, strip), program);
  const EventEnvelopesLook hiddenAgain = look();
  EXPECT_GT(started.row, 0) << "the track's line was not drawn at the start";
  EXPECT_EQ(started.event, started.row) << "the event's line was drawn while the events' switch was off";
  EXPECT_EQ(hidden.row, 0) << "Show Envelopes did not hide the track's line";
  EXPECT_EQ(hidden.event, 0) << "Show Envelopes did not hide the lines in the event";
  EXPECT_EQ(shown.row, started.row) << "Show Envelopes again did not bring the track's line back";
  EXPECT_GT(shown.event, shown.row) << "Show Envelopes again did not draw the event's line over the track's";
  EXPECT_EQ(hiddenAgain.row + hiddenAgain.event, 0);
  EXPECT_EQ(program.Close(), 0u);
  EXPECT_EQ(StoredNumber(kEventEnvelopesShowEvents), 0) << "Show Envelopes did not keep the events' switch off";
  EXPECT_EQ(StoredNumber(kEventEnvelopesShowTracks), 0) << "Show Envelopes did not keep the tracks' switch off";
  DeleteFileW(saved.c_str());
}

}  // namespace
}  // namespace eventenvelopes
}  // namespace journey
