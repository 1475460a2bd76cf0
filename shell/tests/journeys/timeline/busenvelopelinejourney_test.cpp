// A bus's envelope drawn along its row: a project of a picture whose video
// bus fades to colour from nothing at the start to all of it at two seconds
// (the video bus's list, as the program keeps it, never given a length).
// With the video bus row shown, the strip draws the fade's line low at the
// row's left and high at its right, not flat at the last point's value.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace busenvelopeline {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBusLineStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusLineVideoBusShown[] = L"10704";  // View > Video Bus Track
constexpr wchar_t kBusLineTrackEnvelopesShown[] = L"10098";
constexpr wchar_t kBusLineShownKinds[] = L"10158";  // bit n: envelopes of kind n shown
constexpr wchar_t kBusLineOpenLast[] = L"10004";
constexpr int32_t kBusLineFadeKey = 30;  // the video bus's fade to colour
constexpr DWORD kBusLineFadeShown = 1u << kBusLineFadeKey;
constexpr int64_t kBusLineFadeEnd = 2 * kSecond;
constexpr LONG kBusLineVideoRowItem = 0;  // the bus rows' item: the video bus row's name box
constexpr int kBusLineAbove = 24;         // pixels of the row above its name box
constexpr int kBusLineBelow = 48;         // and below it
constexpr int kBusLineMinRise = 3;        // pixels between the line's low and high ends


// The fade added to the project's video bus list the way the program adds
// an envelope to it (at the list's own start and length), then saved.
HRESULT BusLineMake(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(hr)) return hr;
  EnvelopeList* list = Project_GetEnvelopeList(project);
  const tQZENVELOPE_PT fade[] = {{0, 0.0f, kCurveLinear}, {kBusLineFadeEnd, 1.0f, kCurveLinear}};
  EnvelopeList_Clear(list);
  hr = EnvelopeList_Add(list, list->start, list->length, -1.0f, 1.0f, 0.0f, kBusLineFadeKey, 2, fade);
  if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(project, TRUE, FALSE);
  return hr;
}

bool BusLineColour(uint32_t pixel) {
  const int index = EnvelopeType_ColourIndex(kBusLineFadeKey);
  for (int set : {kEnvelopeColoursNormal, kEnvelopeColoursAlternate, kEnvelopeColoursHighlight}) {
    const COLORREF c = g_envelopeDrawSettings.colours[set][index];
    if (pixel == ((static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c))) return true;
  }
  return false;
}

// The line's row in each column of the band right of `from` (-1 where the
// column shows none of the line's colour).
std::vector<int> BusLineRows(const Picture& picture, int from, int top, int bottom) {
  std::vector<int> rows;
  for (int x = std::max(from, 0); x < picture.width; ++x) {
    int row = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, picture.height) && row < 0; ++y)
      if (BusLineColour(picture.pixels[static_cast<size_t>(y) * picture.width + x])) row = y;
    rows.push_back(row);
  }
  return rows;
}

TEST(BusEnvelopeLineJourney, TheVideoBusFadeIsDrawnAtItsPointsTimesNotFlat) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot snapshot;
  StoreNumber(kBusLineOpenLast, 0);
  StoreNumber(kBusLineVideoBusShown, 1);
  StoreNumber(kBusLineTrackEnvelopesShown, 1);
  StoreNumber(kBusLineShownKinds, kBusLineFadeShown);
  const std::wstring work = WorkFolder(L"bus envelope line");
  const std::wstring saved = work + L"fade.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"ramp.png"), saved));
  ASSERT_EQ(BusLineMake(saved), S_OK);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  HWND strip = program.FindChild(kBusLineStripClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_HOME});
  RECT name{kBusLineVideoRowItem, 0, 0, 0};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &name); }),
              program)
      << "no video bus row shown";

  std::vector<int> rows;
  int first = -1, last = -1;
  ASSERT_STEP(program.WaitUntil([&] {
    Picture picture;
    if (!AskWindowPicture(program, strip, &picture)) return false;
    rows = BusLineRows(picture, name.right + 1, name.top - kBusLineAbove, name.bottom + kBusLineBelow);
    const auto shown = [](int row) { return row >= 0; };
    const auto begin = std::find_if(rows.begin(), rows.end(), shown);
    const auto end = std::find_if(rows.rbegin(), rows.rend(), shown);
    if (begin == rows.end()) return false;
    first = *begin;
    last = *end;
    return true;
  }), program) << "the row shows no line of the fade's colour";
  // Down the screen is down the range: nothing at the left, all at the right.
  EXPECT_GE(first - last, kBusLineMinRise) << "the fade's line is flat (its points drawn at the row's start): "
                                          << first << " at the left, " << last << " at the right";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(saved.c_str());
}

}  // namespace
}  // namespace busenvelopeline
}  // namespace journey
