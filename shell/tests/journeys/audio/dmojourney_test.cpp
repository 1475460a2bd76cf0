// A DirectX audio plug-in on an audio track, as a user meets it: the tests'
// own object "Tavro Test Gain" (registered in the prefix, as an installer
// registers one) is among the chooser's audio plug-ins, next to nothing of a
// listed object whose module is missing. The user selects the tone's track
// (Alt+0, Tab, Home), asks for its chain (Tools > Audio > Track FX), opens
// the chooser's "All" folder, clicks the plug-in, Add and OK. The project
// saved holds the plug-in; its Gain is set to 0.5 in the saved project (the
// parameter page's slider cannot be reached from another process), and the
// program renders it: the wave file equals sox's `vol 0.5` of the tone
// within one step of 16 bits. The project opened and saved again by the
// program still holds the plug-in at that value and renders the same.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <dmoreg.h>

#include <cmath>
#include <string>

#include "audio/hostmixer.h"
#include "audio/projectmixer.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/audio/qzdmoscan.h"
#include "kernel/audio/tests/testgaindmo.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kDmoJourneyRate = 44100;  // the tone's rate, the new project's
constexpr float kGain = 0.5f;
// The plug-in's value for that gain: its range 0 to 2 on the plug-in's 0 to 1.
constexpr float kGainValue = kGain / testgain::kGainMaximum;
constexpr wchar_t kDmoJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kAllFolder[] = L"All";
constexpr wchar_t kChooserTitle[] = L"Plug-In Chooser";
constexpr DWORD kChooserShownMs = 5000;  // from the command to the chooser on screen, before it is asked again
constexpr wchar_t kMissingName[] = L"Missing Module Effect";
constexpr wchar_t kMissingClassKey[] = L"CLSID\\{0E5B7C3A-4D21-4F8B-A6E9-71C2D3B4A5F6}";
constexpr wchar_t kMissingServerKey[] = L"CLSID\\{0E5B7C3A-4D21-4F8B-A6E9-71C2D3B4A5F6}\\InprocServer32";
constexpr wchar_t kMissingModule[] = L"C:\\windows\\nowhere\\missingeffect.dll";
const CLSID kMissingClass = {0x0e5b7c3a, 0x4d21, 0x4f8b, {0xa6, 0xe9, 0x71, 0xc2, 0xd3, 0xb4, 0xa5, 0xf6}};
const GUID kAudioEffects = {0xf3602b3f, 0x0592, 0x48df, {0xa4, 0xcd, 0x67, 0x47, 0x21, 0xe7, 0xeb, 0xeb}};

std::wstring DmoJourneyQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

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

// The index of the list view's item of that text in the program (-1 when absent).
int FindItem(RunningProgram& program, HWND list, const std::wstring& text) {
  const SIZE_T bytes = sizeof(LVFINDINFOW) + (text.size() + 1) * sizeof(wchar_t);
  auto* remote = static_cast<BYTE*>(VirtualAllocEx(program.Process(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
  if (!remote) return -1;
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = reinterpret_cast<LPCWSTR>(remote + sizeof find);
  SIZE_T done = 0;
  int index = -1;
  if (WriteProcessMemory(program.Process(), remote, &find, sizeof find, &done) &&
      WriteProcessMemory(program.Process(), remote + sizeof find, text.c_str(), (text.size() + 1) * sizeof(wchar_t),
                         &done))
    index = int(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(remote)));
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  return index;
}

bool ItemCentre(RunningProgram& program, HWND list, int index, POINT* at) {
  RECT r{};
  r.left = LVIR_LABEL;
  if (!program.AskRect(list, LVM_GETITEMRECT, WPARAM(index), &r)) return false;
  *at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

// The program's visible window whose title starts with the chooser's.
HWND FindChooser(RunningProgram& program) {
  const DWORD id = GetProcessId(program.Process());
  for (HWND w = GetTopWindow(nullptr); w; w = GetNextWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    wchar_t title[128] = L"";
    GetWindowTextW(w, title, 128);
    if (owner == id && IsWindowVisible(w) && std::wstring(title).rfind(kChooserTitle, 0) == 0) return w;
  }
  return nullptr;
}

// The chooser's plug-in list: its explorer's list view (the only one among its windows).
HWND ChooserList(HWND chooser) {
  HWND found = nullptr;
  EnumChildWindows(
      chooser,
      [](HWND w, LPARAM out) -> BOOL {
        wchar_t name[64] = L"";
        GetClassNameW(w, name, 64);
        if (lstrcmpiW(name, WC_LISTVIEWW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// What a saved project holds of its first audio track's chain.
struct ChainSeen {
  HRESULT opened = E_FAIL;
  int count = -1;
  CLSID first{};
  float gain = -1.0f;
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
    break;
  }
  Project_Destroy(project, TRUE, FALSE);
  QzPlugIn_FreeList();
  if (SUCCEEDED(com)) CoUninitialize();
  return seen;
}

ChainSeen SaveAndReadChain(RunningProgram& program, const std::wstring& path) {
  ChainSeen seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + DmoJourneyQuoted(path))) return seen;
  program.WaitUntil([&] {
    seen = ReadChain(path);
    return SUCCEEDED(seen.opened);
  });
  return seen;
}

// The program opens the project and renders it to the wave file.
void Render(const std::wstring& project, const std::wstring& out) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(DmoJourneyQuoted(project))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + DmoJourneyQuoted(out) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));
}

// The render against sox's gain of the tone, within one step of 16 bits.
void ExpectSoxGain(const std::wstring& out, const std::wstring& reference) {
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kDmoJourneyRate, 2);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_EQ(ours.rate, uint32_t(kDmoJourneyRate));
  ASSERT_GE(ours.Frames(), theirs.Frames()) << "the render holds the whole tone";
  const float step = 1.0f / 32768.0f;
  float worst = 0.0f;
  int64_t at = -1;
  for (int64_t i = 0; i < theirs.Frames() * 2; ++i) {
    const float difference = std::fabs(ours.samples[size_t(i)] - theirs.samples[size_t(i)]);
    if (difference > worst) worst = difference, at = i / 2;
  }
  EXPECT_LE(worst, step * 1.001f) << "frame " << at << ": " << worst / step << " steps from sox's";
}

TEST(DmoJourney, TheTestGainChosenForATrackHalvesWhatTheRenderHolds) {
  const std::wstring work = WorkFolder(L"dmo gain");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", chosen = work + L"chosen.tav";
  const std::wstring edited = work + L"edited.tav", again = work + L"again.tav";
  const std::wstring out = work + L"gain.wav", outAgain = work + L"again.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  MissingModuleObject missing;
  ASSERT_TRUE(missing.listed);
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(DmoJourneyQuoted(made))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    HWND strip = program.FindChild(kDmoJourneyTrackViewClass);
    ASSERT_NE(strip, nullptr);
    program.PressKeys({VK_MENU, '0'});
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << program.Failure();
    program.PressKeys({VK_TAB});
    program.PressKeys({VK_HOME});
    // The chooser is a dialog of the program's: the waits must not take it for a box.
    program.AllowBoxes(true);
    // A posted command is taken before keys still queued: on a busy machine
    // it can come before Home has selected the track, and without a selected
    // track it does nothing. It is asked again until the chooser shows.
    HWND chooser = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_AUDIO_EDIT_TRACK_FX, 0), 0);
      return program.WaitUntil([&] { return (chooser = FindChooser(program)) != nullptr; }, kChooserShownMs);
    })) << "Tools > Audio > Track FX opened no chooser" << program.Failure();
    HWND list = ChooserList(chooser);
    ASSERT_NE(list, nullptr);
    // The plug-in is in the "All" folder of the audio plug-ins.
    int item = -1;
    ASSERT_TRUE(program.WaitUntil([&] {
      item = FindItem(program, list, testgain::kName);
      if (item >= 0) return true;
      const int all = FindItem(program, list, kAllFolder);
      POINT at{};
      if (all >= 0 && ItemCentre(program, list, all, &at)) program.DoubleClick(list, at);
      return false;
    })) << "no \"Tavro Test Gain\" among the chooser's audio plug-ins";
    EXPECT_LT(FindItem(program, list, kMissingName), 0) << "an object whose module is missing is offered";
    POINT at{};
    ASSERT_TRUE(ItemCentre(program, list, item, &at));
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
    ASSERT_TRUE(program.Start(DmoJourneyQuoted(edited))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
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

}  // namespace
}  // namespace journey
