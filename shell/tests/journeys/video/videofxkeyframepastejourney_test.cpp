// Keyframes copied in one Video Event FX window and pasted in another: a
// project of the ramp twice, each event with the test plug-ins' invert; the
// second event's invert keyed from the plain picture (mix 0 at its start) to
// the whole negative (mix 1 a second later), the first event's at its default
// (the whole negative). The second event's FX button opens the window on its
// invert; Ctrl+A and Ctrl+C in the keyframe strip put both keyframes on the
// clipboard under the plug-in's format, as the keyframe count (32 bits) and
// one record each. That run of the program closed, the block is put back on
// the clipboard owned by no window of the program, as the run left it; in
// another run the first event's FX button opens the window on its invert, and
// Home and Ctrl+V in the strip paste the keyframes at its start: the frame at
// the Video Preview's cursor (the first event's start) turns from the negative to the plain
// ramp, and the saved project's first invert holds mix 0 at the start and 1 a
// second later, the second event's invert as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/projectlifecycle.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/videopluginlist.h"
#include "shell/tests/journeys/harness/clipboardbytes.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kKeyPasteInvertId[] = L"{Plume:net.tavro.test.invert}";
constexpr wchar_t kKeyPasteFormat[] = L"Ulvo Tavro Video FX Keyframes {Plume:net.tavro.test.invert}";
constexpr wchar_t kKeyPasteMix[] = L"mix";
constexpr wchar_t kKeyPasteWindowTitle[] = L"Video Event FX: Invert";
constexpr wchar_t kKeyPasteStripClass[] = L"UlvoFerrantInc_TrackView";  // the timeline and the keyframe strip
constexpr wchar_t kKeyPasteClientClass[] = L"Tavro.VFxViewParent";
constexpr wchar_t kKeyPasteStoredFollow[] = L"10443";  // the strip's cursor follows the timeline's
constexpr wchar_t kKeyPasteStoredPlacements[] = L"101";
constexpr double kKeyPasteInvertedBelowDb = 15.0;     // the negative against the plain ramp
constexpr int kKeyPasteTarget = 0, kKeyPasteSource = 1;  // the events, in the project's order
constexpr int kKeyPasteKeyframes = 2;
constexpr double kKeyPasteMixTolerance = 1e-6;
constexpr int kKeyPasteRulerY = 2;  // the strip's top rows of pixels
constexpr int kKeyPasteFocusAttempts = 5;
constexpr DWORD kKeyPasteFocusWaitMs = 3000;
constexpr DWORD kKeyPasteOpenWaitMs = 8000;

struct KeyedMix {
  int64_t time;
  double mix;
};
constexpr KeyedMix kKeyPasteKeys[kKeyPasteKeyframes] = {{0, 0.0}, {kSecond, 1.0}};

// The invert of an event's chain, with its mix parameter.
CPlumePlugInParameter* InvertMix(const QZEVENT* event, CVideoPluginInstance** instance = nullptr) {
  CVideoPluginInstance* invert = event->video.fxChain ? event->video.fxChain->GetAt(0) : nullptr;
  if (instance) *instance = invert;
  CPlumePlugIn* plugin = invert ? invert->GetPlumePlugIn() : nullptr;
  return plugin ? plugin->FindParameter(kKeyPasteMix) : nullptr;
}

QZEVENT* EventAt(QZPROJECT* project, int index) {
  QZTRACK* track = FirstVideoTrack(project);
  return track && track->events && index < track->events->count ? *QzList_Item<QZEVENT*>(track->events, index) : nullptr;
}

// Both events get an invert; the source's is keyed.
HRESULT AddInverts(QZPROJECT* project) {
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kKeyPasteInvertId, kVideoPlugInKindEffect);
  if (!invert) return E_FAIL;
  for (int index : {kKeyPasteTarget, kKeyPasteSource}) {
    QZEVENT* event = EventAt(project, index);
    if (!event) return E_FAIL;
    CVideoPluginInstance* instance = nullptr;
    const HRESULT hr = CVideoEffectChain::InsertCreating(&event->video.fxChain, invert, &instance, event,
                                                         kVideoFxOwnerEvent, event->length, -1, -1);
    if (FAILED(hr)) return hr;
  }
  CPlumePlugInParameter* mix = InvertMix(EventAt(project, kKeyPasteSource));
  if (!mix) return E_FAIL;
  for (const KeyedMix& key : kKeyPasteKeys)
    if (FAILED(mix->SetDoubleAt(key.time, key.mix))) return E_FAIL;
  return S_OK;
}

// The mixes of each event's invert at the keyed times, and its keyframe count.
struct SavedInvert {
  std::vector<double> mixes;
  int keyframes = -1;
};
std::vector<SavedInvert> SavedInverts(const std::wstring& path) {
  std::vector<SavedInvert> seen;
  const JourneyPlugIns plugIns;
  QZPROJECT* project = nullptr;
  if (!plugIns.ok || FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  for (int index : {kKeyPasteTarget, kKeyPasteSource}) {
    SavedInvert invert;
    CVideoPluginInstance* instance = nullptr;
    const QZEVENT* event = EventAt(project, index);
    if (CPlumePlugInParameter* mix = event ? InvertMix(event, &instance) : nullptr) {
      for (const KeyedMix& key : kKeyPasteKeys) {
        double value = -1;
        mix->GetDoubleAt(key.time, &value);
        invert.mixes.push_back(value);
      }
      invert.keyframes = instance->GetKeyframeCount();
    }
    seen.push_back(invert);
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

HWND KeyPasteWindow(const RunningProgram& program) { return FindShownProgramWindowTitled(program, kKeyPasteWindowTitle); }

// The event's FX button clicked (again while a click goes to a window just
// closed); the window's keyframe strip once it shows the invert.
HWND OpenStripOf(RunningProgram& program, int event) {
  HWND timeline = program.FindChild(kKeyPasteStripClass);
  RECT button{event, 0, 0, 0};
  if (!timeline || !program.AskRect(timeline, kMsgPaneItemRect, kPaneEventArea, &button)) return nullptr;
  HWND strip = nullptr;
  auto shown = [&] {
    HWND window = KeyPasteWindow(program);
    HWND client = window ? FindShownDescendant(window, kKeyPasteClientClass) : nullptr;
    strip = client ? FindWindowExW(client, nullptr, kKeyPasteStripClass, nullptr) : nullptr;
    return strip && IsWindowVisible(strip);
  };
  for (int attempt = 0; attempt < kKeyPasteFocusAttempts && !shown(); ++attempt) {
    SetForegroundWindow(program.Frame());
    program.Click(timeline, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    program.WaitUntil(shown, kKeyPasteOpenWaitMs);
  }
  return shown() ? strip : nullptr;
}

// The strip given the keyboard by a click on its top edge (its ruler, where
// no keyframe lies; again while a window just made keeps the keyboard), then
// the keys; false when the strip never took the keyboard.
bool KeysInStrip(RunningProgram& program, HWND strip, const std::vector<WORD>& keys, WORD held) {
  RECT r{};
  GetClientRect(strip, &r);
  bool focused = false;
  for (int attempt = 0; attempt < kKeyPasteFocusAttempts && !focused; ++attempt) {
    SetForegroundWindow(GetAncestor(strip, GA_ROOT));
    program.Click(strip, POINT{r.right * 3 / 4, kKeyPasteRulerY});
    focused = program.WaitUntil([&] { return program.FocusWindow() == strip; }, kKeyPasteFocusWaitMs);
  }
  if (focused) TapKeys(keys, held);
  return focused;
}


TEST(VideoFxKeyframePasteJourney, KeyframesCopiedInOneEffectsWindowPasteIntoAnotherThroughTheClipboardsCountedBlock) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestOfxPlugIns ofx;
  ASSERT_TRUE(ofx.Holds(L"invert.ofx")) << Narrow(ofx.Folder());
  const StoreSnapshot settings;
  StoreNumber(kKeyPasteStoredFollow, 0);  // the strip's cursor its own
  DeleteStored(kKeyPasteStoredPlacements);  // the tool windows where a first run puts them
  const std::wstring work = WorkFolder(L"VideoFxKeyframePaste");
  const std::wstring made = work + L"made.tav";
  const std::wstring ramp = Quoted(MediaFolder() + L"ramp.png");
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(ramp + L" " + ramp, made));
  {
    const JourneyPlugIns plugIns;
    ASSERT_TRUE(plugIns.ok);
    ASSERT_EQ(EditSavedProject(made, AddInverts), S_OK);
  }

  std::vector<ClipboardBlock> blocks;
  {
    // Copied from the second event's invert in one run of the program.
    RunningProgram copying;
    ASSERT_TRUE(copying.StartIdle(Quoted(made))) << copying.Failure();
    HWND strip = OpenStripOf(copying, kKeyPasteSource);
    ASSERT_NE(strip, nullptr) << "the second event's FX button opened no window on its invert";
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    const UINT format = RegisterClipboardFormatW(kKeyPasteFormat);
    ASSERT_STEP(KeysInStrip(copying, strip, {'A', 'C'}, VK_CONTROL), copying) << "the keyframe strip never took the keyboard";
    ASSERT_STEP(copying.WaitUntil([&] { return !(blocks = ClipboardBlocks({format})).empty(); }), copying)
        << "Ctrl+C put no keyframes on the clipboard under the invert's format";
    const std::vector<uint8_t>& bytes = blocks[0].second;
    int32_t count = -1;
    ASSERT_GE(bytes.size(), sizeof(count));
    memcpy(&count, bytes.data(), sizeof(count));
    EXPECT_EQ(count, kKeyPasteKeyframes) << "the block does not start with the keyframe count";
    const size_t records = bytes.size() - sizeof(count);
    EXPECT_TRUE(records > 0 && records % kKeyPasteKeyframes == 0) << records << " bytes after the count";
    copying.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(copying.Close(), 0u) << copying.Failure();
  }

  // Pasted into the first event's invert in another run, from the clipboard as the first run left it.
  ASSERT_TRUE(PutClipboardBlocks(blocks));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  program.PressKeys({VK_HOME});
  CursorFrameWatch negative;  // the first event's start through its invert's whole negative
  ASSERT_STEP(negative.Keep(program), program);
  HWND strip = OpenStripOf(program, kKeyPasteTarget);
  ASSERT_NE(strip, nullptr) << "the first event's FX button opened no window on its invert";
  ASSERT_STEP(KeysInStrip(program, strip, {VK_HOME}, 0), program) << "the keyframe strip never took the keyboard";
  ASSERT_STEP(KeysInStrip(program, strip, {'V'}, VK_CONTROL), program) << "the keyframe strip never took the keyboard";
  EXPECT_TRUE(negative.Shows(program, true, kKeyPasteInvertedBelowDb))
      << "the first event's start still shows the negative after the paste";

  ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(made)), program);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const std::vector<SavedInvert> saved = SavedInverts(made);
  ASSERT_EQ(saved.size(), 2u) << "the saved project's inverts could not be read";
  for (const SavedInvert& invert : saved) {
    SCOPED_TRACE(&invert == &saved[0] ? "the first event's invert" : "the second event's invert");
    ASSERT_EQ(invert.mixes.size(), static_cast<size_t>(kKeyPasteKeyframes));
    for (int k = 0; k < kKeyPasteKeyframes; ++k)
      EXPECT_NEAR(invert.mixes[static_cast<size_t>(k)], kKeyPasteKeys[k].mix, kKeyPasteMixTolerance) << "keyframe " << k;
    EXPECT_EQ(invert.keyframes, kKeyPasteKeyframes);
  }
}

}  // namespace
}  // namespace journey
