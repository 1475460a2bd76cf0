// A DirectX audio plug-in on an audio track, as a user meets it: the tests'
// own object "Tavro Test Gain" (registered in the prefix, as an installer
// registers one) is among the chooser's audio plug-ins, next to nothing of a
// listed object whose module is missing. The user selects the tone's track
// (Alt+0, Tab, Home), asks for its chain (Tools > Audio > Track FX), opens
// the chooser's "All" folder, clicks the plug-in, Add and OK.
// - Chosen: the project saved holds the plug-in; its Gain set to 0.5 in the
//   saved project renders as sox's `vol 0.5` of the tone within one step of
//   16 bits, and stays through the program's open and save.
// - Tuned: the plug-in's page in the chain window reads its Gain in its own
//   units; the slider moved with the keys to half renders as `vol 0.5`.
// - Undone: each move of the slider is an undo step of its own, named for a
//   change of the track's FX (not for a bypass); undone, the saved project
//   holds the Gain of before.
// - Automated: the chain window's FX Automation chooser lists "Gain"; ticked,
//   the track gets its envelope at the plug-in's value, which the render
//   follows when the slider is moved back to a gain of 1.
// - Asked: removing a plug-in whose Gain has an envelope from the chain
//   window asks first; "Do not show this message again" ticked with Yes
//   lasts until the program ends, and the next start asks again.
// - Packaged: an FX package of the plug-in at half gain dropped on the
//   track's chain window replaces the chain (one undo step); the render is
//   `vol 0.5`.
// - Helped: the keys on the chain window's entry menu show each item's help
//   in the frame's status bar; F1 and the caption's help button in the FX
//   Automation chooser name the chooser's topic there.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <dmoreg.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/projectmixer.h"
#include "effectsui/chainwindow/audioparampage.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/plugintree/fxpackageinfo.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/audio/qzdmoscan.h"
#include "kernel/audio/tests/testgaindmo.h"
#include "kernel/base/qzmetric.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/videofx/qzfxpackage.h"
#include "kernel/vocabulary/commandids.h"
#include "effectsui/chainwindow/fxautomationchooser.h"
#include "effectsui/chainwindow/fxview.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/app/programstate.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kDmoJourneyRate = 44100;  // the tone's rate, the new project's
constexpr float kGain = 0.5f;
// The plug-in's value for that gain: its range 0 to 2 on the plug-in's 0 to 1.
constexpr float kGainValue = kGain / testgain::kGainMaximum;
// A Gain of 0.6 a few page keys from the plug-in's own 1: few enough steps for the Undo list to show them all.
constexpr float kFewStepsGainValue = 0.6f / testgain::kGainMaximum;
// The undo steps' names, as the Undo button's list shows them.
constexpr wchar_t kParameterStepName[] = L"Change Track Audio FX";
constexpr wchar_t kBypassStepName[] = L"Bypass or Enable Track Audio FX";
constexpr wchar_t kAllFolder[] = L"All";
constexpr wchar_t kAudioFolder[] = L"Audio";
constexpr wchar_t kChainWindowClass[] = L"Tavro.Class.FxView";
constexpr wchar_t kChainStripClass[] = L"Tavro.FxChainStrip";
// The parameter page's slider runs over the plug-in's 0 to 1 in this many steps; its value text sits beside it.
constexpr int kPageSliderSteps = 1000;
constexpr int kPageValueTextId = kParamPageFirstSlider + 500;
constexpr int kMostKeys = 400;
constexpr int32_t kFirstFxParamKey = 301;
constexpr int kQuestionCheckId = 102;  // the check box of the program's question with a check box  // the envelope of a chain's first automated parameter
constexpr wchar_t kAutomationChooserTitle[] = L"FX Automation Chooser";
constexpr DWORD kChooserShownMs = 5000;  // from the command to the chooser on screen, before it is asked again
constexpr wchar_t kMissingName[] = L"Missing Module Effect";
constexpr wchar_t kMissingClassKey[] = L"CLSID\\{0E5B7C3A-4D21-4F8B-A6E9-71C2D3B4A5F6}";
constexpr wchar_t kMissingServerKey[] = L"CLSID\\{0E5B7C3A-4D21-4F8B-A6E9-71C2D3B4A5F6}\\InprocServer32";
constexpr wchar_t kMissingModule[] = L"C:\\windows\\nowhere\\missingeffect.dll";
const CLSID kMissingClass = {0x0e5b7c3a, 0x4d21, 0x4f8b, {0xa6, 0xe9, 0x71, 0xc2, 0xd3, 0xb4, 0xa5, 0xf6}};
const GUID kAudioEffects = {0xf3602b3f, 0x0592, 0x48df, {0xa4, 0xcd, 0x67, 0x47, 0x21, 0xe7, 0xeb, 0xeb}};


// An object listed among the audio effects whose module is not on the disk,
// for as long as this lives.
struct MissingModuleObject {
  MissingModuleObject() {
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kMissingServerKey, nullptr, REG_SZ, kMissingModule, sizeof kMissingModule);
    DMO_PARTIAL_MEDIATYPE type = {testgain::kMediaTypeAudio, testgain::kSubtypeFloat};
    listed = SUCCEEDED(DMORegister(kMissingName, kMissingClass, kAudioEffects, 0, 1, &type, 1, &type));
  }
  ~MissingModuleObject() {
    DMOUnregister(kMissingClass, kAudioEffects);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kMissingClassKey);
  }
  bool listed = false;
};

// The user puts the test gain on the tone's track: selects the track
// (Alt+0, Tab, Home), asks for its chain (Tools > Audio > Track FX), opens
// the chooser's "All" folder, clicks the plug-in, Add and OK. Boxes stay
// allowed (the program's dialogs follow).
void ChooseTestGain(RunningProgram& program) {
  // The chooser is a dialog of the program's: the waits must not take it for a box.
  HWND chooser = AskFirstTrackFx(program, [&] { return FindPlugInChooser(program); });
  ASSERT_NE(chooser, nullptr) << "Tools > Audio > Track FX opened no chooser" << program.Failure();
  HWND list = PlugInChooserList(chooser);
  ASSERT_NE(list, nullptr);
  // The plug-in is in the "All" folder of the audio plug-ins.
  int item = -1;
  ASSERT_TRUE(program.WaitUntil([&] {
    item = FindListItem(program, list, testgain::kName);
    if (item >= 0) return true;
    const int all = FindListItem(program, list, kAllFolder);
    POINT at{};
    const int audio = all < 0 ? FindListItem(program, list, kAudioFolder) : -1;
    if (all >= 0 && ListItemCentre(program, list, all, &at)) program.DoubleClick(list, at);
    else if (audio >= 0 && ListItemCentre(program, list, audio, &at)) program.DoubleClick(list, at);
    else if (all < 0) PostMessageW(list, WM_KEYDOWN, VK_BACK, 0);  // opened in another folder: up a level
    // A label edit the clicks began (a slow double click on a busy machine) is cancelled.
    if (HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)))
      PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    return false;
  })) << "no \"Tavro Test Gain\" among the chooser's audio plug-ins";
  EXPECT_LT(FindListItem(program, list, kMissingName), 0) << "an object whose module is missing is offered";
  POINT at{};
  ASSERT_TRUE(ListItemCentre(program, list, item, &at));
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] {
    return (SendMessageW(list, LVM_GETITEMSTATE, WPARAM(item), LVIS_SELECTED) & LVIS_SELECTED) != 0;
  })) << "the click picked no plug-in";
  // The chooser's buttons and its chain's strip sit in its inner window.
  HWND inner = GetDlgItem(chooser, kExpIdInner);
  ASSERT_NE(inner, nullptr);
  program.ClickBoxButton(inner, kExpIdAdd);
  HWND chain = GetDlgItem(inner, kExpIdStrip);
  ASSERT_NE(chain, nullptr);
  ASSERT_TRUE(program.WaitUntil([&] {
    RECT entry{};
    return program.AskRect(chain, kFxStripEntryRect, 0, &entry);
  })) << "Add put nothing in the chooser's chain";
  program.ClickBoxButton(inner, kExpIdOk);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
}

// The program started on `project`, unsaved changes thrown away at the end,
// with the test gain chosen for the track from the plug-in chooser.
void StartWithTestGain(RunningProgram& program, const std::wstring& project) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  ASSERT_NO_FATAL_FAILURE(ChooseTestGain(program));
}

// The program's window of that class that is not a child, or null.
HWND FindOwnWindowOfClass(RunningProgram& program, const wchar_t* className) {
  const DWORD id = GetProcessId(program.Process());
  for (HWND w = GetTopWindow(nullptr); w; w = GetNextWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    wchar_t name[64] = L"";
    GetClassNameW(w, name, 64);
    if (owner == id && IsWindowVisible(w) && lstrcmpW(name, className) == 0) return w;
  }
  return nullptr;
}

// A visible window inside `parent` with that control id, or null.
HWND FindControl(HWND parent, int id) {
  struct Wanted {
    int id;
    HWND found;
  } wanted{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM out) -> BOOL {
        auto* want = reinterpret_cast<Wanted*>(out);
        if (GetDlgCtrlID(w) != want->id || !IsWindowVisible(w)) return TRUE;
        want->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

// The chain window's strip of plug-in entries, or null.
HWND FindChainStrip(HWND chainWindow) {
  HWND strip = nullptr;
  EnumChildWindows(
      chainWindow,
      [](HWND w, LPARAM out) -> BOOL {
        wchar_t name[64] = L"";
        GetClassNameW(w, name, 64);
        if (lstrcmpW(name, kChainStripClass) != 0) return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&strip));
  return strip;
}

// The chain window's strip once it shows an entry, with that entry's rectangle.
HWND ChainStripWithEntry(RunningProgram& program, HWND chainWindow, RECT* entry) {
  HWND strip = nullptr;
  program.WaitUntil([&] {
    strip = FindChainStrip(chainWindow);
    return strip && program.AskRect(strip, kFxStripEntryRect, 0, entry);
  });
  return strip && program.AskRect(strip, kFxStripEntryRect, 0, entry) ? strip : nullptr;
}

std::wstring TextOf(HWND w) {
  wchar_t text[64] = L"";
  GetWindowTextW(w, text, 64);
  return text;
}

// The user moves the focused Gain slider of the chain window with the
// keyboard (Page Down, Page Up, then the arrows) until it stands at
// `target`; false when it never does. The slider is looked for again after
// every key: the window makes its page again after each change.
bool MoveSliderWithKeys(RunningProgram& program, HWND chainWindow, int target) {
  auto position = [&] {
    HWND slider = FindControl(chainWindow, kParamPageFirstSlider);
    return slider ? int(SendMessageW(slider, TBM_GETPOS, 0, 0)) : -1;
  };
  for (int i = 0; i < kMostKeys; ++i) {
    const int at = position();
    if (at == target) return true;
    HWND slider = FindControl(chainWindow, kParamPageFirstSlider);
    const int page = slider ? int(SendMessageW(slider, TBM_GETPAGESIZE, 0, 0)) : 1;
    const int gap = target - at;
    const WORD key = gap >= page ? VK_NEXT : -gap >= page ? VK_PRIOR : gap > 0 ? VK_RIGHT : VK_LEFT;
    program.PressKeysHere({key});
    program.WaitUntil([&] { return position() != at; }, 2000);
  }
  return position() == target;
}

// The track's chain window, opened from Tools > Audio > Track FX when it is
// not open already (the chain holds a plug-in, so it opens on it).
HWND OpenChainWindow(RunningProgram& program) {
  HWND chainWindow = FindOwnWindowOfClass(program, kChainWindowClass);
  if (chainWindow) return chainWindow;
  // Asked again until it shows, as a posted command can overtake the keys that select the track.
  program.WaitUntil([&] {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_AUDIO_EDIT_TRACK_FX, 0), 0);
    return program.WaitUntil(
        [&] { return (chainWindow = FindOwnWindowOfClass(program, kChainWindowClass)) != nullptr; },
        kChooserShownMs);
  });
  return chainWindow;
}

// The user clicks the chain window's FX Automation button; the chooser it opens.
void ClickFxAutomation(RunningProgram& program, HWND chainWindow, HWND* chooser) {
  HWND automation = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (automation = FindControl(chainWindow, kFxIdAutomation)) != nullptr; }))
      << "the chain window has no FX Automation button";
  RECT box{};
  GetClientRect(automation, &box);
  program.Click(automation, POINT{box.right / 2, box.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return (*chooser = program.FindOwnWindow(kAutomationChooserTitle)) != nullptr; }))
      << "FX Automation opened no chooser" << program.Failure();
}

// The program started on `made` with the test gain chosen, and the track's
// chain window open on it: its strip and the entry's rectangle, to drop on.
void StartOnChainStrip(RunningProgram& program, const std::wstring& made, HWND* strip, RECT* entry) {
  ASSERT_NO_FATAL_FAILURE(StartWithTestGain(program, made));
  HWND chainWindow = OpenChainWindow(program);
  ASSERT_NE(chainWindow, nullptr) << "no chain window for the track";
  *strip = ChainStripWithEntry(program, chainWindow, entry);
  ASSERT_NE(*strip, nullptr) << "the chain window shows no strip entry";
}

// On the plug-in's page in the chain window, whose Gain reads `before`, the
// user clicks the Gain slider and moves it with the keys to `value` (of the
// plug-in's 0 to 1); it then reads `after`.
void TuneGain(RunningProgram& program, HWND chainWindow, const wchar_t* before, float value, const wchar_t* after) {
  HWND slider = nullptr, text = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    slider = FindControl(chainWindow, kParamPageFirstSlider);
    text = FindControl(chainWindow, kPageValueTextId);
    return slider && text;
  })) << "the plug-in's page shows no Gain slider";
  EXPECT_EQ(TextOf(text), before) << "the Gain reads in the plug-in's own units";
  RECT box{};
  GetClientRect(slider, &box);
  program.Click(slider, POINT{box.right / 2, box.bottom / 2});
  // The window makes its page again after each change; the slider of the new page keeps the keyboard.
  ASSERT_TRUE(program.WaitUntil([&] {
    slider = program.FocusWindow();
    return slider && GetDlgCtrlID(slider) == kParamPageFirstSlider && IsChild(chainWindow, slider);
  })) << "the click left the Gain slider without the keyboard";
  ASSERT_TRUE(MoveSliderWithKeys(program, chainWindow, int(std::lround(value * kPageSliderSteps))))
      << "the keys left the slider short of its place";
  std::wstring shown;
  ASSERT_TRUE(program.WaitUntil([&] {
    shown = TextOf(FindControl(chainWindow, kPageValueTextId));
    return shown == after;
  })) << "the value text reads " << std::string(shown.begin(), shown.end());
}

// The program started on `made` with the test gain chosen, its chain window
// open and the Gain moved from the plug-in's own 1 to `value`, reading `after`.
void StartOnTunedGain(RunningProgram& program, const std::wstring& made, float value, const wchar_t* after,
                      HWND* chainWindow) {
  ASSERT_NO_FATAL_FAILURE(StartWithTestGain(program, made));
  *chainWindow = OpenChainWindow(program);
  ASSERT_NE(*chainWindow, nullptr) << "no chain window for the track" << program.Failure();
  ASSERT_NO_FATAL_FAILURE(TuneGain(program, *chainWindow, L"1.000 x", value, after));
}

// What a saved project holds of its first audio track's chain.
struct ChainSeen {
  HRESULT opened = E_FAIL;
  int count = -1;
  CLSID first{};
  float gain = -1.0f;
  int envelopePoints = -1;  // the first FX-parameter envelope's (none: -1)
  float envelopeStart = -1.0f;
};

// Reads (and with `setGain` at 0 or above, sets and saves as `saveAs`) the
// chain of the project's first audio track, the program's DirectX plug-ins
// listed in this process as in the program.
ChainSeen ReadChain(const std::wstring& path, float setGain = -1.0f, const std::wstring& saveAs = {}) {
  ChainSeen seen;
  HostMixerForEdits host;
  if (!host.Up()) return seen;
  // The objects are made through COM, on this thread as on the program's.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  BOOL rescan = FALSE;
  QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SCAN, nullptr, 0);
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) {
    QzPlugIn_FreeList();
    if (SUCCEEDED(com)) CoUninitialize();
    return seen;
  }
  HostMixer_TakeProject(project, nullptr);
  for (int t = 0; t < Project_GetTrackCount(project); ++t) {
    QZTRACK* track = Project_GetTrackAt(project, t);
    if (!track || track->type != QZTRACK_AUDIO) continue;
    seen.count = Track_GetAudioFxCount(track);
    if (seen.count > 0) {
      Track_GetAudioFxClassId(track, 0, &seen.first);
      if (setGain >= 0.0f) {
        if (FAILED(Track_SetAudioFxParam(track, 0, 0, setGain)) ||
            FAILED(Project_SaveToPath(project, saveAs.c_str(), kProjectSaveNormal, nullptr, FALSE)))
          seen.opened = E_FAIL;
      }
      Track_GetAudioFxParam(track, 0, 0, &seen.gain);
    }
    if (const Envelope* envelope = EnvelopeList_Find(&track->envelopes, kFirstFxParamKey)) {
      seen.envelopePoints = Envelope_PointCount(envelope);
      seen.envelopeStart = Envelope_ValueAtTime(envelope, 0);
    }
    break;
  }
  Project_Destroy(project, TRUE, FALSE);
  QzPlugIn_FreeList();
  if (SUCCEEDED(com)) CoUninitialize();
  return seen;
}

ChainSeen SaveAndReadChain(RunningProgram& program, const std::wstring& path) {
  ChainSeen seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] {
    seen = ReadChain(path);
    return SUCCEEDED(seen.opened);
  });
  return seen;
}

// The program opens the project and renders it to the wave file.
void Render(const std::wstring& project, const std::wstring& out) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));
}

// The render against sox's gain of the tone, within one step of 16 bits.
void ExpectSoxGain(const std::wstring& out, const std::wstring& reference) {
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kDmoJourneyRate, 2);
  ASSERT_EQ(ours.rate, uint32_t(kDmoJourneyRate));
  ExpectWithinAStepOfSox(ours, theirs);
}

TEST(DmoJourney, TheTestGainChosenForATrackHalvesWhatTheRenderHolds) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"dmo gain");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", chosen = work + L"chosen.tav";
  const std::wstring edited = work + L"edited.tav", again = work + L"again.tav";
  const std::wstring out = work + L"gain.wav", outAgain = work + L"again.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  MissingModuleObject missing;
  ASSERT_TRUE(missing.listed);
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartWithTestGain(program, made));
    program.AllowBoxes(false);
    const ChainSeen seen = SaveAndReadChain(program, chosen);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    ASSERT_EQ(seen.count, 1) << "the chooser added no plug-in to the track";
    EXPECT_TRUE(IsEqualCLSID(seen.first, testgain::kClassId));
    EXPECT_FLOAT_EQ(seen.gain, 1.0f / testgain::kGainMaximum) << "the plug-in starts at its own gain of 1";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // The Gain at 0.5 in the saved project.
  const ChainSeen set = ReadChain(chosen, kGainValue, edited);
  ASSERT_TRUE(SUCCEEDED(set.opened));
  ASSERT_EQ(set.count, 1);
  ASSERT_FLOAT_EQ(set.gain, kGainValue);

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", "0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(Render(edited, out));
  ASSERT_NO_FATAL_FAILURE(ExpectSoxGain(out, reference));

  // Opened and saved again by the program: the plug-in and its value stay, and so does the render.
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(edited))) << program.Failure();
    const ChainSeen kept = SaveAndReadChain(program, again);
    ASSERT_TRUE(SUCCEEDED(kept.opened)) << program.Failure();
    ASSERT_EQ(kept.count, 1);
    EXPECT_TRUE(IsEqualCLSID(kept.first, testgain::kClassId));
    EXPECT_FLOAT_EQ(kept.gain, kGainValue);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_NO_FATAL_FAILURE(Render(again, outAgain));
  ASSERT_NO_FATAL_FAILURE(ExpectSoxGain(outAgain, reference));
}

// The user tunes the plug-in in the program: with the test gain chosen, the
// track's chain window shows the plug-in's page, whose "Gain" reads in the
// plug-in's own units ("1.000 x"); the user clicks its slider and moves it
// with the keys to half the gain ("0.500 x"), closes the window and saves.
// The saved project holds the value and the program's render equals sox's
// `vol 0.5` of the tone within one step of 16 bits.
TEST(DmoJourney, TheGainMovedOnThePluginsPageHalvesTheRender) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"dmo page");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", tuned = work + L"tuned.tav";
  const std::wstring out = work + L"tuned.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  {
    RunningProgram program;
    HWND chainWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnTunedGain(program, made, kGainValue, L"0.500 x", &chainWindow));
    PostMessageW(chainWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(chainWindow); })) << program.Failure();
    program.AllowBoxes(false);
    const ChainSeen seen = SaveAndReadChain(program, tuned);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    ASSERT_EQ(seen.count, 1);
    EXPECT_FLOAT_EQ(seen.gain, kGainValue) << "the page's Gain is not what was saved";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", "0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(Render(tuned, out));
  ASSERT_NO_FATAL_FAILURE(ExpectSoxGain(out, reference));
}

// The user moves the Gain on the plug-in's page and looks at what the Undo
// button's list offers: every step the slider made is named "Change Track
// Audio FX", the name of a parameter change of the track's chain, and none is
// the bypass step's. Ctrl+Z as often as the slider made steps gives the Gain
// of 1 back, which the saved project holds, with the plug-in still chosen.
// The Gain goes to 0.6, a few page keys away, so the list shows every step.
TEST(AudioFxParameterUndoJourney, AGainMovedOnThePageIsANamedStepThatCtrlZTakesBack) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"dmo page undo");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", undone = work + L"undone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  RunningProgram program;
  HWND chainWindow = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnTunedGain(program, made, kFewStepsGainValue, L"0.600 x", &chainWindow));
  program.AllowBoxes(false);
  HWND list = OpenUndoHistoryList(program, CMD_EDIT_UNDO);
  ASSERT_NE(list, nullptr) << "the Undo button's list did not come up" << program.Failure();
  const std::vector<std::wstring> lines = UndoHistoryLines(list);
  CloseUndoHistoryList(program, list);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), kParameterStepName) << "the newest step is not the Gain's change";
  int changes = 0;
  while (changes < int(lines.size()) && lines[changes] == kParameterStepName) ++changes;
  for (const std::wstring& line : lines) EXPECT_NE(line, kBypassStepName) << "a Gain change is named as a bypass";
  ASSERT_GT(changes, 0);
  for (int i = 0; i < changes; ++i) ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  const ChainSeen seen = SaveAndReadChain(program, undone);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
  ASSERT_EQ(seen.count, 1) << "the undo took the plug-in's choice back as well";
  EXPECT_TRUE(IsEqualCLSID(seen.first, testgain::kClassId));
  EXPECT_FLOAT_EQ(seen.gain, 1.0f / testgain::kGainMaximum)
      << "the Gain did not come back with " << changes << " undos";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The user automates the plug-in's Gain: with the Gain at half on its page,
// the chain window's FX Automation button opens the chooser, which lists
// "Gain"; the user ticks it and clicks OK, and the track has the Gain's
// envelope, starting at the plug-in's value then. The user then moves the
// slider back to a gain of 1: the saved plug-in holds 1, the envelope still
// holds half, and the render follows the envelope (sox's `vol 0.5`).
TEST(DmoJourney, TheGainTickedInTheAutomationChooserGetsAnEnvelopeThatDrivesTheRender) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"dmo automation");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", automated = work + L"automated.tav";
  const std::wstring out = work + L"automated.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartWithTestGain(program, made));
    HWND chainWindow = OpenChainWindow(program);
    ASSERT_NE(chainWindow, nullptr) << "no chain window for the track" << program.Failure();
    ASSERT_NO_FATAL_FAILURE(TuneGain(program, chainWindow, L"1.000 x", kGainValue, L"0.500 x"));
    HWND chooser = nullptr;
    ASSERT_NO_FATAL_FAILURE(ClickFxAutomation(program, chainWindow, &chooser));
    HWND list = GetDlgItem(chooser, kFxAutoIdList);
    ASSERT_NE(list, nullptr);
    int item = -1;
    ASSERT_TRUE(program.WaitUntil([&] { return (item = FindListItem(program, list, L"Gain")) >= 0; }))
        << "the chooser does not list the plug-in's Gain";
    POINT at{};
    ASSERT_TRUE(ListItemCentre(program, list, item, &at));
    program.Click(list, at);
    ASSERT_TRUE(program.WaitUntil([&] {
      return (SendMessageW(list, LVM_GETITEMSTATE, WPARAM(item), LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) ==
             INDEXTOSTATEIMAGEMASK(2);
    })) << "the click left Gain unticked";
    program.ClickBoxButton(chooser, kFxAutoIdOk);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
    // The slider back at a gain of 1: the plug-in's own value, under the envelope.
    chainWindow = OpenChainWindow(program);
    ASSERT_NE(chainWindow, nullptr);
    ASSERT_NO_FATAL_FAILURE(TuneGain(program, chainWindow, L"0.500 x", 1.0f / testgain::kGainMaximum, L"1.000 x"));
    PostMessageW(chainWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(chainWindow); })) << program.Failure();
    program.AllowBoxes(false);
    const ChainSeen seen = SaveAndReadChain(program, automated);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    ASSERT_EQ(seen.count, 1);
    EXPECT_FLOAT_EQ(seen.gain, 1.0f / testgain::kGainMaximum);
    ASSERT_GE(seen.envelopePoints, 1) << "ticking Gain made no envelope on the track";
    EXPECT_FLOAT_EQ(seen.envelopeStart, kGainValue) << "the envelope starts elsewhere than the plug-in's value";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", "0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(Render(automated, out));
  ASSERT_NO_FATAL_FAILURE(ExpectSoxGain(out, reference));
}

// The tone's project with `count` test gains on its track, the Gain of each
// automated by an envelope of one point at the plug-in's value, saved as `saved`.
void AddAutomatedGains(const std::wstring& made, int count, const std::wstring& saved) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  BOOL rescan = FALSE;
  QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SCAN, nullptr, 0);
  QZPROJECT* project = nullptr;
  HRESULT hr = Project_OpenFromPath(made.c_str(), &project, FALSE);
  if (SUCCEEDED(hr) && project) {
    HostMixer_TakeProject(project, nullptr);
    QZTRACK* track = Project_GetTrackCount(project) == 1 ? Project_GetTrackAt(project, 0) : nullptr;
    hr = track ? S_OK : E_FAIL;
    for (int slot = 0; SUCCEEDED(hr) && slot < count; ++slot) {
      hr = Track_AddAudioFxByClassId(project, track, testgain::kClassId, FALSE, FALSE);
      tQZENVELOPE_PT point = {};
      point.value = kGainValue;
      point.curve = kCurveLinear;
      const int32_t key = kEnvFxFirst + slot;
      if (SUCCEEDED(hr)) hr = EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, kGainValue, key, 1, &point);
      Envelope* envelope = SUCCEEDED(hr) ? EnvelopeList_Find(&track->envelopes, key) : nullptr;
      if (!envelope) hr = E_FAIL;
      if (SUCCEEDED(hr)) {
        envelope->effectSlot = slot;
        envelope->paramIndex = 0;
        envelope->classId = testgain::kClassId;
      }
    }
    if (SUCCEEDED(hr)) hr = Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(project, TRUE, FALSE);
  }
  QzPlugIn_FreeList();
  if (SUCCEEDED(com)) CoUninitialize();
  ASSERT_EQ(hr, S_OK) << "the automated project could not be made";
}

// The user clicks the chain window's Remove. With `ask`, the question about
// the plug-in's envelopes must come: the user ticks "Do not show this message
// again" when `tick` and answers `answer`. Without `ask`, none may come; the
// chain then holds `left` plug-ins (read from the strip's entries).
void RemoveFromChainWindow(RunningProgram& program, HWND chainWindow, bool ask, bool tick, int answer, int left) {
  HWND remove = FindControl(chainWindow, kFxIdRemove);
  ASSERT_NE(remove, nullptr) << "the chain window has no Remove button";
  ASSERT_TRUE(IsWindowEnabled(remove)) << "Remove is greyed";
  RECT box{};
  GetClientRect(remove, &box);
  program.Click(remove, POINT{box.right / 2, box.bottom / 2});
  HWND question = nullptr;
  auto asked = [&] {
    question = program.OpenBox();
    return question && program.BoxText(question).find(L"automation envelopes") != std::wstring::npos;
  };
  auto entries = [&] {
    HWND strip = FindChainStrip(chainWindow);
    int n = 0;
    RECT entry{};
    while (strip && n < 8 && program.AskRect(strip, kFxStripEntryRect, WPARAM(n), &entry)) ++n;
    return n;
  };
  if (ask) {
    ASSERT_TRUE(program.WaitUntil(asked)) << "Remove did not ask about the envelopes" << program.Failure();
    HWND check = GetDlgItem(question, kQuestionCheckId);
    ASSERT_NE(check, nullptr) << "the question has no check box";
    EXPECT_EQ(TextOf(check), L"Do not show this message again");
    if (tick) {
      program.ClickBoxButton(question, kQuestionCheckId);
      ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED; }))
          << "the click left the box unticked";
    }
    program.ClickBoxButton(question, answer);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(question); })) << program.Failure();
  }
  ASSERT_TRUE(program.WaitUntil([&] { return entries() == left; }))
      << "the chain holds " << entries() << " plug-ins, not " << left;
  if (!ask) EXPECT_FALSE(asked()) << "Remove asked again";
}

// Removing an automated plug-in from the track's chain window, over two
// runs of the program on a project of two automated test gains. First run:
// Remove asks about the envelopes; the user ticks "Do not show this message
// again" and answers Yes: the plug-in goes; the second goes unasked. The
// project saved then has no plug-in and no FX envelope. Second run: the
// question comes again (the tick lasted for the run); No keeps both
// plug-ins and their envelopes in the project saved.
TEST(DmoJourney, TheTickedAnswerToRemovingAnAutomatedPlugInLastsForTheRun) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"dmo envelope question");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", automated = work + L"automated.tav";
  const std::wstring emptied = work + L"emptied.tav", kept = work + L"kept.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_NO_FATAL_FAILURE(AddAutomatedGains(made, 2, automated));
  const ChainSeen before = ReadChain(automated);
  ASSERT_EQ(before.count, 2);
  ASSERT_EQ(before.envelopePoints, 1);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(automated))) << program.Failure();
    HWND chainWindow = AskFirstTrackFx(program, [&] { return FindOwnWindowOfClass(program, kChainWindowClass); });
    ASSERT_NE(chainWindow, nullptr) << "no chain window for the track" << program.Failure();
    if (run == 0) {
      ASSERT_NO_FATAL_FAILURE(RemoveFromChainWindow(program, chainWindow, true, true, IDYES, 1));
      ASSERT_NO_FATAL_FAILURE(RemoveFromChainWindow(program, chainWindow, false, false, 0, 0));
    } else {
      ASSERT_NO_FATAL_FAILURE(RemoveFromChainWindow(program, chainWindow, true, false, IDNO, 2));
    }
    PostMessageW(chainWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(chainWindow); })) << program.Failure();
    program.AllowBoxes(false);
    const ChainSeen seen = SaveAndReadChain(program, run == 0 ? emptied : kept);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    if (run == 0) {
      EXPECT_LE(seen.count, 0) << "a plug-in is left";  // -1: the track keeps no chain
      EXPECT_EQ(seen.envelopePoints, -1) << "the removed plug-in's envelope is left";
    } else {
      EXPECT_EQ(seen.count, 2) << "No removed the plug-in";
      EXPECT_EQ(seen.envelopePoints, 1) << "No lost the envelope";
      EXPECT_FLOAT_EQ(seen.envelopeStart, kGainValue);
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// An audio FX package of the test gain at `value` (of the plug-in's 0 to 1)
// in the store of the program's user, as the chooser's Save As writes one:
// the stored form of the chain's graph. The program's DirectX plug-ins are
// listed in this process as in the program.
bool SaveGainPackage(const std::wstring& folder, const wchar_t* name, float value) {
  HostMixerForEdits host;
  if (!host.Up()) return false;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  BOOL rescan = FALSE;
  QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SCAN, nullptr, 0);
  bool saved = false;
  CQzAudioGraph* graph = nullptr;
  IStream* stream = nullptr;
  if (SUCCEEDED(QzAudio_CreateGraphObject(&graph)) && SUCCEEDED(graph->Init()) &&
      SUCCEEDED(graph->AddByClassId(testgain::kClassId, testgain::kName, -1)) &&
      SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    IQzAudioFilter* plugin = nullptr;
    IMediaParams* params = nullptr;
    HRESULT hr = Graph_GetPlugIn(graph, &plugin, 0);
    if (SUCCEEDED(hr)) hr = plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params));
    if (SUCCEEDED(hr)) hr = params->SetParam(0, value);
    if (SUCCEEDED(hr)) hr = AudioGraphStream_Save(graph, stream);
    if (SUCCEEDED(hr)) {
      HGLOBAL memory = nullptr;
      STATSTG stat{};
      if (SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
        QZFXPACKAGE package{};
        lstrcpynW(package.folder, folder.c_str(), kQzFxPackagePathChars);
        lstrcpynW(package.name, name, kQzFxPackagePathChars);
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        saved = SUCCEEDED(FXPackage_SavePackageData(GlobalLock(memory), static_cast<uint32_t>(stat.cbSize.QuadPart),
                                                    &package, kFxPackageAudio));
        GlobalUnlock(memory);
      }
    }
    if (params) params->Release();
    if (plugin) plugin->Release();
  }
  if (stream) stream->Release();
  if (graph) graph->Release();
  QzPlugIn_FreeList();
  if (SUCCEEDED(com)) CoUninitialize();
  return saved;
}

// The Plug-In Manager's drag of an audio FX package of the test gain: the
// package's record (with the id the store gave it) followed by its plug-in's.
IDataObject* AudioPackageDrag(const std::wstring& folder, const wchar_t* name) {
  PlugInDrag drag;
  PlugInDragItem package{};
  package.record.kind = kPlugInDragPackage;
  QZFXPACKAGE stored{};
  lstrcpynW(stored.folder, folder.c_str(), kQzFxPackagePathChars);
  lstrcpynW(stored.name, name, kQzFxPackagePathChars);
  QZFXPACKAGEINFO info{};
  if (FAILED(FXPackage_GetPackageInfo(&info, &stored))) return nullptr;
  package.record.classId = info.id;
  package.record.memberOf = -1;
  lstrcpynW(package.record.name, name, kPlugInDragTextChars);
  drag.items.push_back(package);
  PlugInDragItem member{};
  member.record.kind = kPlugInDragPlugIn;
  member.record.classId = testgain::kClassId;
  member.record.memberOf = 0;
  lstrcpynW(member.record.name, testgain::kName, kPlugInDragTextChars);
  drag.items.push_back(member);
  return PlugInDrag_CreateDataObject(drag);
}

// An FX package dropped on the track's chain window replaces the chain: the
// user puts the test gain on the tone's track (at its gain of 1), opens the
// track's chain window and drops on its strip a package of the test gain at
// a gain of 0.5, as the Plug-In Manager's drag carries it. The saved project
// holds the package's one plug-in at its value, and the program's render
// equals sox's `vol 0.5` of the tone within one step of 16 bits (the gain
// of 1 kept beside it would leave the tone as it is); Ctrl+Z brings the gain
// of 1 back in one step.
TEST(DmoJourney, AnFxPackageDroppedOnTheTracksChainWindowReplacesTheChain) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"dmo package");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", dropped = work + L"dropped.tav";
  const std::wstring undone = work + L"undone.tav", out = work + L"dropped.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  constexpr wchar_t kPackage[] = L"Journey Half Gain";
  const JourneyPackages store;
  ASSERT_TRUE(SaveGainPackage(store.folder, kPackage, kGainValue)) << "the package could not be saved";
  struct Forget {
    std::wstring file;
    ~Forget() { DeleteFileW(file.c_str()); }
  } forget{store.File(kPackage)};
  {
    RunningProgram program;
    HWND strip = nullptr;
    RECT entry{};
    ASSERT_NO_FATAL_FAILURE(StartOnChainStrip(program, made, &strip, &entry));
    IDataObject* data = AudioPackageDrag(store.folder, kPackage);
    ASSERT_NE(data, nullptr);
    const HRESULT hr = program.DropData(strip, POINT{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2}, data);
    data->Release();
    ASSERT_EQ(hr, S_OK) << "the chain window refused the package; " << program.Failure();
    program.AllowBoxes(false);
    ChainSeen seen = SaveAndReadChain(program, dropped);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    EXPECT_EQ(seen.count, 1) << "the package's plug-in in place of the chain's";
    EXPECT_TRUE(IsEqualCLSID(seen.first, testgain::kClassId));
    EXPECT_FLOAT_EQ(seen.gain, kGainValue) << "the package's plug-in came without its value";
    // Ctrl+Z: the chain as it was before the drop.
    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
    seen = SaveAndReadChain(program, undone);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    EXPECT_EQ(seen.count, 1);
    EXPECT_FLOAT_EQ(seen.gain, 1.0f / testgain::kGainMaximum) << "undo did not bring the chain back";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", "0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(Render(dropped, out));
  ASSERT_NO_FATAL_FAILURE(ExpectSoxGain(out, reference));
}

// The Plug-In Manager's drag of the test gain as the program lists it: a
// plug-in record without the mark of a track effect (the program's scan
// finds none meant only for tracks).
IDataObject* TestGainDrag() {
  PlugInDrag drag;
  PlugInDragItem item{};
  item.record.kind = kPlugInDragPlugIn;
  item.record.classId = testgain::kClassId;
  item.record.memberOf = -1;
  lstrcpynW(item.record.name, testgain::kName, kPlugInDragTextChars);
  drag.items.push_back(item);
  return PlugInDrag_CreateDataObject(drag);
}

// "Allow any FX as track insert" in the program's stored preferences, put
// back as the program's defaults have it when the journey ends.
constexpr wchar_t kPreferencesSubKey[] = L"Application";
constexpr int kAllowAnyFxAsTrackInsertMetric = 10453;
// How long a drag over the chain window waits to be taken before it counts
// as refused (a window that takes it does so as the pointer arrives).
constexpr DWORD kDropRefusedAfterMs = 5000;
void StoreAllowAnyFxAsTrackInsert(bool allow) {
  HQZMETRIC root = nullptr, application = nullptr;
  if (SUCCEEDED(QzMetric_Open(kProductName, kProductVersion, nullptr, &root)) &&
      SUCCEEDED(QzMetric_OpenSubKey(root, kPreferencesSubKey, &application)))
    QzSetMetric(application, kAllowAnyFxAsTrackInsertMetric, allow ? 1 : 0);
  QzMetric_Close(application);
  QzMetric_Close(root);
}

// The user drags the test gain from the Plug-In Manager onto the chain
// window of a track that already holds it. The test gain is no track effect:
// the window refuses it and the saved project keeps the one plug-in; with
// "Allow any FX as track insert" stored on, the window takes it, and the
// saved project holds both, the dropped one first (it went before the
// entry under the pointer) at its own gain of 1.
TEST(DmoJourney, TheTracksChainWindowTakesAPlugInNotMeantForTracksOnlyWhenThePreferenceAllowsAny) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  struct Case {
    const char* name;
    bool allowAny;
    HRESULT dropped;
    int plugIns;
  };
  const Case cases[] = {
      {"any FX not allowed", false, S_FALSE, 1},
      {"any FX allowed", true, S_OK, 2},
  };
  struct ForgetPreference {
    ~ForgetPreference() { StoreAllowAnyFxAsTrackInsert(false); }
  } forget;
  const std::wstring work = WorkFolder(L"dmo track insert");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreAllowAnyFxAsTrackInsert(c.allowAny);
    const std::wstring saved = work + (c.allowAny ? L"allowed.tav" : L"refused.tav");
    RunningProgram program;
    HWND strip = nullptr;
    RECT entry{};
    ASSERT_NO_FATAL_FAILURE(StartOnChainStrip(program, made, &strip, &entry));
    IDataObject* data = TestGainDrag();
    ASSERT_NE(data, nullptr);
    const HRESULT hr = program.DropData(strip, POINT{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2}, data,
                                        kDropRefusedAfterMs);
    data->Release();
    EXPECT_EQ(hr, c.dropped) << program.Failure();
    program.AllowBoxes(false);
    const ChainSeen seen = SaveAndReadChain(program, saved);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    EXPECT_EQ(seen.count, c.plugIns);
    EXPECT_TRUE(IsEqualCLSID(seen.first, testgain::kClassId));
    EXPECT_FLOAT_EQ(seen.gain, 1.0f / testgain::kGainMaximum);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// The chain window's entry menu, opened with a right click on the plug-in's
// entry, tells in the frame's status bar what the item the keys are on does:
// Up from the top lands on the last item, the chain's one plug-in, Down from
// there on Bypass; closing the menu clears the text.
TEST(DmoJourney, TheChainWindowsEntryMenuShowsTheHelpOfTheItemTheKeysAreOn) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"dmo entry menu help");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  RunningProgram program;
  HWND strip = nullptr;
  RECT entry{};
  ASSERT_NO_FATAL_FAILURE(StartOnChainStrip(program, made, &strip, &entry));
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  program.RightClick(strip, POINT{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
  ASSERT_TRUE(program.WaitUntil([] { return PopupMenuUp(); })) << "the right click opened no menu; " << program.Failure();
  const struct {
    WORD key;
    const wchar_t* help;
  } steps[] = {
      {VK_UP, L"Shows the properties of the chosen plug-in."},
      {VK_DOWN, L"Bypasses this plug-in, or puts it back into the chain."},
  };
  for (const auto& step : steps) {
    program.PressKeysHere({step.key});
    std::wstring shown;
    EXPECT_TRUE(program.WaitUntil([&] { return (shown = WindowText(bar)) == step.help; }))
        << "the status bar shows \"" << Narrow(shown) << "\", not \"" << Narrow(step.help) << "\"";
  }
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([] { return !PopupMenuUp(); })) << "the menu stays";
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).empty(); })) << "the help outlives the menu";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// The user loads an FX package into a track's chain from the plug-in chooser
// and saves the chain as a package of its own: the tone's project, a package
// of the test gain at half its gain in the user's store, Tools > Audio >
// Track FX, the chooser's "FX Packages" folder opened and the package
// double-clicked (the gain goes into the chooser's chain), Save As, a new
// name typed over the package's offered one, OK, and OK in the chooser. The
// saved project's track holds the gain at the package's value; the package
// saved under the new name, dropped on the track's chain window in a new
// run, brings the same gain.
constexpr wchar_t kChooserPackageFolder[] = L"FX Packages";
constexpr wchar_t kChooserPackageNameTitle[] = L"Save Plug-In Package";
constexpr int kChooserPackageNameCombo = 1216;

// The package's entry in the chooser's list once it shows: opening "FX
// Packages" where the list shows it, else going up a level.
int ChooserPackageItem(RunningProgram& program, HWND list, const wchar_t* package) {
  int item = -1;
  program.WaitUntil([&] {
    item = FindListItem(program, list, package);
    if (item >= 0) return true;
    const int folder = FindListItem(program, list, kChooserPackageFolder);
    POINT at{};
    if (folder >= 0 && ListItemCentre(program, list, folder, &at)) program.DoubleClick(list, at);
    else if (folder < 0) PostMessageW(list, WM_KEYDOWN, VK_BACK, 0);
    if (HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)))
      PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    return false;
  });
  return item;
}

// The chain window's FX Automation button opens the chooser; F1 there (the
// keys on its OK button) and its caption's help button name the chooser's
// topic in the frame's status bar, and the chooser stays open for the
// choice; Cancel then changes nothing.
TEST(FxAutomationHelpJourney, F1AndTheCaptionsHelpButtonInTheChooserNameItsTopic) {
  const KeyTreeSnapshot settings(L"");  // the chooser's stored size put back as it came
  const std::wstring work = WorkFolder(L"fx automation help");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartWithTestGain(program, made));
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND chainWindow = OpenChainWindow(program);
  ASSERT_NE(chainWindow, nullptr) << "no chain window for the track" << program.Failure();
  HWND chooser = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickFxAutomation(program, chainWindow, &chooser));
  EXPECT_NE(GetWindowLongPtrW(chooser, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, 0) << "the caption has no help button";
  const std::wstring topic = L"Help topic 99103";
  EXPECT_NE(WindowText(bar).rfind(topic, 0), 0u) << "the topic is named before F1";
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus && GetDlgCtrlID(focus) == kFxAutoIdOk && GetAncestor(focus, GA_ROOT) == chooser;
  })) << "the chooser's OK button has not the keyboard";
  TapKeys({VK_F1});
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(topic, 0) == 0; }))
      << "after F1 the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
  ASSERT_TRUE(IsWindow(chooser)) << "F1 closed the chooser";
  // The bar emptied as a menu's close empties it, then what the caption's help button sends.
  PostMessageW(program.Frame(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(bar).empty(); })) << Narrow(WindowText(bar));
  PostMessageW(chooser, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(topic, 0) == 0; }))
      << "after the caption's help the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
  ASSERT_TRUE(IsWindow(chooser)) << "the caption's help closed the chooser";
  program.ClickBoxButton(chooser, kFxAutoIdCancel);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  program.AllowBoxes(false);  // the exit's question about the changes is answered No
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


TEST(ChooserAudioPackageJourney, APackageLoadedInTheChooserGoesOnTheTrackAndSaveAsStoresTheChain) {
  const KeyTreeSnapshot settings(L"");
  const std::wstring work = WorkFolder(L"chooser audio package");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", chosen = work + L"chosen.tav";
  const std::wstring dropped = work + L"dropped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  constexpr wchar_t kPackage[] = L"Journey Chooser Half Gain";
  constexpr wchar_t kCopy[] = L"Journey Chooser Half Gain Copy";
  const JourneyPackages store;
  struct Forget {
    std::wstring first, second;
    ~Forget() {
      DeleteFileW(first.c_str());
      DeleteFileW(second.c_str());
    }
  } forget{store.File(kPackage), store.File(kCopy)};
  DeleteFileW(store.File(kCopy).c_str());
  ASSERT_TRUE(SaveGainPackage(store.folder, kPackage, kGainValue)) << "the package could not be saved";
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    HWND chooser = AskFirstTrackFx(program, [&] { return FindPlugInChooser(program); });
    ASSERT_NE(chooser, nullptr) << "Tools > Audio > Track FX opened no chooser" << program.Failure();
    HWND list = PlugInChooserList(chooser);
    ASSERT_NE(list, nullptr);
    HWND inner = GetDlgItem(chooser, kExpIdInner);
    ASSERT_NE(inner, nullptr);
    HWND strip = GetDlgItem(inner, kExpIdStrip);
    ASSERT_NE(strip, nullptr);
    const int item = ChooserPackageItem(program, list, kPackage);
    ASSERT_GE(item, 0) << "the chooser's FX Packages folder does not list the package";
    // Double-clicked: its gain goes into the chooser's chain.
    ASSERT_TRUE(program.WaitUntil([&] {
      RECT entry{};
      if (program.AskRect(strip, kFxStripEntryRect, 0, &entry)) return true;
      POINT at{};
      if (ListItemCentre(program, list, item, &at)) program.DoubleClick(list, at);
      return program.WaitUntil([&] { return program.AskRect(strip, kFxStripEntryRect, 0, &entry); }, 2000);
    })) << "the package double-clicked put nothing in the chooser's chain; " << program.Failure();

    // Save As: the package's name offered, a new one typed, OK.
    program.ClickBoxButton(inner, kExpIdSaveAs);
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      dialog = program.FindOwnWindow(kChooserPackageNameTitle);
      return dialog && IsWindowVisible(dialog) && GetDlgItem(dialog, kChooserPackageNameCombo);
    })) << "Save As asked for no name; " << program.Failure();
    HWND name = GetDlgItem(dialog, kChooserPackageNameCombo);
    wchar_t offered[260] = {};
    SendMessageW(name, WM_GETTEXT, 260, reinterpret_cast<LPARAM>(offered));
    EXPECT_STREQ(offered, kPackage) << "the name offered is not the selected package's";
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kCopy));
    program.ClickBoxButton(dialog, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return store.Exists(kCopy); }))
        << "no package named " << Narrow(kCopy) << " in the store";
    program.ClickBoxButton(inner, kExpIdOk);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
    program.AllowBoxes(false);
    const ChainSeen seen = SaveAndReadChain(program, chosen);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    ASSERT_EQ(seen.count, 1) << "the package's plug-in did not reach the track";
    EXPECT_TRUE(IsEqualCLSID(seen.first, testgain::kClassId));
    EXPECT_FLOAT_EQ(seen.gain, kGainValue) << "the package's plug-in came without its value";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // The saved copy is a package of that chain: dropped on the chain window.
  {
    RunningProgram program;
    HWND strip = nullptr;
    RECT entry{};
    ASSERT_NO_FATAL_FAILURE(StartOnChainStrip(program, made, &strip, &entry));
    IDataObject* data = AudioPackageDrag(store.folder, kCopy);
    ASSERT_NE(data, nullptr);
    const HRESULT hr = program.DropData(strip, POINT{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2}, data);
    data->Release();
    ASSERT_EQ(hr, S_OK) << "the chain window refused the saved package; " << program.Failure();
    program.AllowBoxes(false);
    const ChainSeen seen = SaveAndReadChain(program, dropped);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << program.Failure();
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(IsEqualCLSID(seen.first, testgain::kClassId));
    EXPECT_FLOAT_EQ(seen.gain, kGainValue) << "the saved package does not hold the gain's value";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
