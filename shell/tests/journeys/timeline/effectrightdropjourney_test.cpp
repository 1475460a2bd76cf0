// An audio plug-in dragged onto the tone's event with the right button, as a
// hand drags one out of the plug-in explorer: the drag holds the button
// down while it moves, and the drop comes as it goes up. The drop asks
// through its menu:
// - Add as Event FX (its key E): the event's FX window opens; the saved
//   project's event holds the dragged FX package's plug-in, the test gain,
//   at the package's half gain, and the program's render of it equals sox's
//   `vol 0.5` of the tone.
// - The menu closed with Escape: nothing lands, the event holds no effect.
// - Add as Non-Real-Time Event FX (its key N): once the drop is over, the
//   non-real-time effects dialog shows the package's plug-in among the
//   effects applied; Apply as Wave renders the event's take through it into
//   a new take, which the saved project's event plays (with no effect of its
//   own): its samples are sox's `vol 0.5` of the tone.
// The event's FX button then carries its chain's menu, right-clicked: Bypass
// All leaves the plug-in on the event but out of the sound (the render is the
// tone itself), Remove All takes it off; each is one step that Edit > Undo
// takes back.
#include <gtest/gtest.h>

#include <windows.h>
#include <medparam.h>
#include <ole2.h>

#include <cstdint>
#include <string>
#include <iterator>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/audio/tests/testgaindmo.h"
#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/journeyaudioplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/rightbuttondrop.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/plugindragformat.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kEffectDropStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kEffectDropRate = 44100;  // the tone's rate, the project's
constexpr float kDroppedGain = 0.5f;
// The plug-in's value for that gain: its range 0 to 2 on the plug-in's 0 to 1.
constexpr float kDroppedGainValue = kDroppedGain / testgain::kGainMaximum;
constexpr WORD kAddAsEventFxKey = 'E';  // the underlined key of the drop menu's Add as &Event FX
constexpr WORD kAddAsNonRealTimeFxKey = 'N';  // and of Add as &Non-Real-Time Event FX
constexpr wchar_t kNonRealTimeDialogTitle[] = L"Non-Real-Time Event FX";
constexpr wchar_t kFxWindowClass[] = L"Tavro.Class.FxView";
constexpr int kAppliedEffectsList = 1202;  // the dialog's "Effects applied, in order"
constexpr int kApplyAsWaveButton = 1206;
constexpr wchar_t kNewTakeMark[] = L"Take 2";  // in the name of the take render's first new take


// The test gain's saved state at `value`, as the plug-in explorer's drag of
// an FX package carries its plug-ins; empty when it could not be made.
std::vector<uint8_t> TestGainState(float value) {
  std::vector<uint8_t> state;
  HostMixerForEdits host;
  const JourneyAudioPlugIns plugIns;
  if (!host.Up() || !plugIns.ok) return state;
  CQzAudioGraph* graph = nullptr;
  IQzAudioFilter* plugin = nullptr;
  IMediaParams* params = nullptr;
  IStream* stream = nullptr;
  HRESULT hr = QzAudio_CreateGraphObject(&graph);
  if (SUCCEEDED(hr)) hr = graph->Init();
  if (SUCCEEDED(hr)) hr = graph->AddByClassId(testgain::kClassId, testgain::kName, -1);
  if (SUCCEEDED(hr)) hr = Graph_GetPlugIn(graph, &plugin, 0);
  if (SUCCEEDED(hr)) hr = plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params));
  if (SUCCEEDED(hr)) hr = params->SetParam(0, value);
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(hr)) hr = AudioFx_SaveState(plugin, stream);
  STATSTG stat{};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) {
    state.resize(size_t(stat.cbSize.QuadPart));
    const LARGE_INTEGER zero{};
    ULONG read = 0;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(stream->Read(state.data(), ULONG(state.size()), &read)) || read != state.size()) state.clear();
  }
  if (stream) stream->Release();
  if (params) params->Release();
  if (plugin) plugin->Release();
  if (graph) graph->Release();
  return state;
}

// The plug-in explorer's drag of an FX package of the test gain at half gain.
IDataObject* HalfGainPackageDrag() {
  const std::vector<uint8_t> state = TestGainState(kDroppedGainValue);
  if (state.empty()) return nullptr;
  PlugInDrag drag;
  PlugInDragItem package{};
  package.record.kind = kPlugInDragPackage;
  package.record.memberOf = -1;
  lstrcpynW(package.record.name, L"Journey Half Gain", kPlugInDragTextChars);
  drag.items.push_back(package);
  PlugInDragItem member{};
  member.record.kind = kPlugInDragPlugIn;
  member.record.classId = testgain::kClassId;
  member.record.memberOf = 0;
  lstrcpynW(member.record.name, testgain::kName, kPlugInDragTextChars);
  member.state = state;
  drag.items.push_back(member);
  return PlugInDrag_CreateDataObject(drag);
}

// What a saved project's first audio event holds of its own effects.
struct EventFxSeen {
  HRESULT opened = E_FAIL;
  int plugIns = -1;  // -1: no audio event
  CLSID first{};
  float gain = -1.0f;  // the first plug-in's first parameter
  bool bypassed = false;  // the first plug-in left out of the sound
};

EventFxSeen ReadEventFx(const std::wstring& path) {
  EventFxSeen seen;
  HostMixerForEdits host;
  const JourneyAudioPlugIns plugIns;
  if (!host.Up() || !plugIns.ok) return seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  for (int t = 0; t < Project_GetTrackCount(project) && seen.plugIns < 0; ++t) {
    QZTRACK* track = Project_GetTrackAt(project, t);
    if (!track || track->type != QZTRACK_AUDIO || !track->events || track->events->count == 0) continue;
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    auto* graph = static_cast<CQzAudioGraph*>(event->audio.fxGraph);
    seen.plugIns = graph ? graph->Count() : 0;
    IQzAudioFilter* plugin = nullptr;
    if (seen.plugIns > 0 && SUCCEEDED(Graph_GetPlugIn(graph, &plugin, 0)) && plugin) {
      plugin->GetClassId(&seen.first);
      seen.bypassed = plugin->GetBypass() != FALSE;
      IMediaParams* params = nullptr;
      if (SUCCEEDED(plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)))) {
        MP_DATA value = -1.0f;
        if (SUCCEEDED(params->GetParam(0, &value))) seen.gain = value;
        params->Release();
      }
      plugin->Release();
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

EventFxSeen SaveAndReadEventFx(RunningProgram& program, const std::wstring& path) {
  EventFxSeen seen;
  DeleteFileW(path.c_str());
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] {
    seen = ReadEventFx(path);
    return SUCCEEDED(seen.opened);
  });
  return seen;
}

// The right-button drag of the half-gain package onto the tone's event, the
// drop's menu answered with `key`; false when the drop showed no menu.
bool RightDropHalfGainOnTheEvent(RunningProgram& program, WORD key) {
  HWND strip = program.FindChild(kEffectDropStripClass);
  RECT button{};  // the tone's event's FX button: a part of the event an effect drops on
  if (!strip ||
      !program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button); }))
    return false;
  IDataObject* data = HalfGainPackageDrag();
  if (!data) return false;
  bool chosen = false;
  {
    DropMenuHand hand(program.Process(), key);
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(strip, &at);
    SetCursorPos(at.x, at.y);
    RightButtonDropSource dragging(strip, at);
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(data, &dragging, DROPEFFECT_COPY, &effect);
    RightButtonDropSource::Hold(false);
    chosen = hand.Chosen();
  }
  data->Release();
  return chosen;
}

// The program's plug-in chain window that shows, or null.
HWND ShownFxWindow(RunningProgram& program) {
  for (HWND w = FindWindowW(kFxWindowClass, nullptr); w; w = FindWindowExW(nullptr, w, kFxWindowClass, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == GetProcessId(program.Process()) && IsWindowVisible(w)) return w;
  }
  return nullptr;
}
bool ShowsFxWindow(RunningProgram& program) { return ShownFxWindow(program) != nullptr; }

// The program's non-real-time effects dialog, or null.
HWND NonRealTimeDialog(RunningProgram& program) {
  for (HWND w = FindWindowW(L"#32770", kNonRealTimeDialogTitle); w;
       w = FindWindowExW(nullptr, w, L"#32770", kNonRealTimeDialogTitle)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == GetProcessId(program.Process()) && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// The program opens the project and renders it to the wave file.
void RenderProject(const std::wstring& project, const std::wstring& out) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));
}

TEST(EffectRightDropJourney, ARightButtonDropOfAPlugInOnAnAudioEventAsksThroughItsMenu) {
  const std::wstring work = WorkFolder(L"effect right drop");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  const struct {
    const char* name;
    WORD key;      // typed on the drop's menu
    int plugIns;   // the event's effects afterwards
    const wchar_t* saved;
  } cases[] = {
      {"Add as Event FX", kAddAsEventFxKey, 1, L"event fx.tav"},
      {"the menu closed with Escape", VK_ESCAPE, 0, L"closed.tav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring saved = work + c.saved;
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    const bool chosen = RightDropHalfGainOnTheEvent(program, c.key);
    ASSERT_TRUE(chosen) << "the drop showed no menu";
    if (c.plugIns > 0) EXPECT_TRUE(program.WaitUntil([&] { return ShowsFxWindow(program); })) << "no FX window";
    const EventFxSeen seen = SaveAndReadEventFx(program, saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    EXPECT_EQ(seen.plugIns, c.plugIns);
    if (c.plugIns > 0) {
      EXPECT_TRUE(IsEqualCLSID(seen.first, testgain::kClassId));
      EXPECT_FLOAT_EQ(seen.gain, kDroppedGainValue) << "the package's plug-in came without its value";
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    if (c.plugIns == 0) continue;
    const std::wstring out = work + L"event fx.wav", reference = work + L"sox.f32";
    ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                     UnixPath(reference), "vol", "0.5"},
                             work),
              0u);
    ASSERT_NO_FATAL_FAILURE(RenderProject(saved, out));
    const Sound ours = ReadWave(out);
    ASSERT_EQ(ours.rate, uint32_t(kEffectDropRate));
    ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kEffectDropRate, 2));
  }
}

TEST(EffectRightDropJourney, AddAsNonRealTimeEventFxRendersTheEventsTakeThroughThePlugIns) {
  const std::wstring work = WorkFolder(L"effect right drop offline");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"applied.tav";
  const std::wstring reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", "0.5"},
                           work),
            0u);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  ASSERT_TRUE(RightDropHalfGainOnTheEvent(program, kAddAsNonRealTimeFxKey)) << "the drop showed no menu";
  // The dialog is the program's own, no box.
  program.AllowBoxes(true);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = NonRealTimeDialog(program)) != nullptr; }), program)
      << "no non-real-time effects dialog after the drop";
  HWND applied = GetDlgItem(dialog, kAppliedEffectsList);
  ASSERT_NE(applied, nullptr);
  ASSERT_EQ(SendMessageW(applied, LB_GETCOUNT, 0, 0), 1) << "the dialog does not hold the dropped plug-in alone";
  wchar_t name[128] = L"";
  if (SendMessageW(applied, LB_GETTEXTLEN, 0, 0) < LRESULT(std::size(name)))
    SendMessageW(applied, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, testgain::kName);
  program.ClickBoxButton(dialog, kApplyAsWaveButton);
  ASSERT_STEP(program.WaitUntil([&] { return NonRealTimeDialog(program) == nullptr; }), program);
  program.AllowBoxes(false);
  // The take render runs as a job; its new take becomes the event's.
  ProjectSeen seen;
  ASSERT_STEP(program.WaitUntil([&] {
    DeleteFileW(saved.c_str());
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) return false;
    seen = ReadProject(saved);
    return SUCCEEDED(seen.opened) && seen.events.size() == 1 &&
           seen.events[0].mediaPath.find(kNewTakeMark) != std::wstring::npos;
  }),
              program)
      << "the event plays no new take";
  const std::wstring take = seen.events[0].mediaPath;
  const EventFxSeen fx = ReadEventFx(saved);
  ASSERT_TRUE(SUCCEEDED(fx.opened));
  EXPECT_EQ(fx.plugIns, 0) << "the effect stayed on the event besides being applied";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const Sound ours = ReadWave(take);
  ASSERT_EQ(ours.rate, uint32_t(kEffectDropRate)) << Narrow(take);
  ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kEffectDropRate, 2));
}

// The event's FX button, right-clicked, shows the menu of the event's own
// chain; `keys` choose its item (Bypass All, Enable All, Remove All, then the
// chooser below a separator).
void ChooseFromEventFxMenu(RunningProgram& program, const std::vector<WORD>& keys) {
  HWND strip = program.FindChild(kEffectDropStripClass);
  RECT button{};
  ASSERT_TRUE(strip && program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the event shows no FX button";
  ASSERT_TRUE(OpenRightClickMenu(program, strip, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2}))
      << "on the event's FX button";
  TapKeys(keys);
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program);
}

TEST(EffectRightDropJourney, TheAudioEventsFxButtonMenuBypassesAndRemovesItsChainAsSteps) {
  const std::wstring work = WorkFolder(L"event fx menu");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"saved.tav";
  const std::wstring bypassedProject = work + L"bypassed.tav", out = work + L"bypassed.wav";
  const std::wstring reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    ASSERT_TRUE(RightDropHalfGainOnTheEvent(program, kAddAsEventFxKey)) << "the drop showed no menu";
    // The chain window the drop opened goes, so that nothing lies over the button.
    HWND fxWindow = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (fxWindow = ShownFxWindow(program)) != nullptr; }), program);
    PostMessageW(fxWindow, WM_CLOSE, 0, 0);
    ASSERT_STEP(program.WaitUntil([&] { return !ShowsFxWindow(program); }), program);

    // The chain as the saved project holds it, once it is as `expected` says.
    auto becomes = [&](const std::wstring& path, int plugIns, bool bypassed) {
      EventFxSeen seen;
      const bool reached = program.WaitUntil([&] {
        seen = SaveAndReadEventFx(program, path);
        return SUCCEEDED(seen.opened) && seen.plugIns == plugIns && (plugIns == 0 || seen.bypassed == bypassed);
      });
      return testing::AssertionResult(reached) << "the event holds " << seen.plugIns << " plug-ins"
                                               << (seen.bypassed ? ", bypassed" : "") << "; " << program.Failure();
    };
    auto undo = [&] { PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0); };

    ASSERT_NO_FATAL_FAILURE(ChooseFromEventFxMenu(program, {VK_DOWN, VK_RETURN}));  // Bypass All
    EXPECT_TRUE(becomes(bypassedProject, 1, true)) << "Bypass All";
    undo();
    EXPECT_TRUE(becomes(saved, 1, false)) << "Undo of Bypass All";
    ASSERT_NO_FATAL_FAILURE(ChooseFromEventFxMenu(program, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}));  // Remove All
    EXPECT_TRUE(becomes(saved, 0, false)) << "Remove All";
    undo();
    EXPECT_TRUE(becomes(saved, 1, false)) << "Undo of Remove All";
    const EventFxSeen back = ReadEventFx(saved);
    EXPECT_FLOAT_EQ(back.gain, kDroppedGainValue) << "the plug-in came back without its value";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // The bypassed plug-in stays on the event and leaves the tone as it is.
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference)},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(RenderProject(bypassedProject, out));
  const Sound ours = ReadWave(out);
  ASSERT_EQ(ours.rate, uint32_t(kEffectDropRate));
  ExpectWithinAStepOfSox(ours, ReadRawFloats(reference, kEffectDropRate, 2));
}

}  // namespace
}  // namespace journey
