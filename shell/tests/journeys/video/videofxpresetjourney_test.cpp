// An effect's presets as the user keeps them in the Video Event FX window:
// the test plug-ins' invert (a filter whose "mix" blends the picture with
// its negative) is dropped on the ramp's event and the event's FX button
// opens the window on it. The mix typed as 0.25 shows in the Video Preview
// as that blend of ffmpeg's decode of the ramp; the name typed in the preset
// box and Save keep it as a preset file in the user's documents (its value
// read back from the file); the mix typed as 0.75 shows that blend. The
// preset box's Up key picks "(Default)" (the plug-in's defaults: the whole
// negative) and Down the saved preset, which brings the mix of 0.25 back on
// the page and in the preview. Delete with the name in the box removes the
// file and the name from the list; Edit > Undo takes the preset's load back
// (one step); the project is closed without saving.
//
// The plug-in's own presets, in the Presets folder beside its module: a copy
// of the invert with such a preset lists it after "(Default)", and choosing it
// shows its mix in the preview. Save under its name (typed in another case)
// and Delete with its name in the box each show the box that says the preset
// is part of the plug-in; its file stays as it was and no user preset is made.
// A save whose file cannot be made (a folder has its name) shows the error
// box naming the preset, and the list stays as it was.
//
// A transform filter's own named settings (the tests' dimmer offering
// "Faint" and "Full") come first in its preset box, in its order, and the
// box's Down key reaches each, the preview then showing the ramp at the
// setting's strength (at full strength ffmpeg's decode, at "Faint" darker
// than the default's); Save or Delete under such a name each show the
// box that says the preset is part of the plug-in, changing nothing.
//
// A transform filter's preset saved in the window (the dimmer at the strength
// it started at) and its own "Faint", each chosen in the preset box and the
// project saved: each project rendered from the command line gives the ramp
// as ffmpeg decodes it, dimmed to that strength, frame for frame (the
// preset's choice kept in the filter's keyframe, which the render loads).
//
// The Video FX pane (View > Video FX) shows the invert's presets as
// thumbnails: a preset saved in the window adds a thumbnail to the pane while
// it stays open, and Delete takes it away again.
//
// The Undo button's list names the window's steps for the effect ("Invert
// Change" for a typed mix, "Invert Preset" for a chosen preset), the
// operation's word once.
//
// The user's preset folder is in the documents folder, which is one for every
// Wine prefix of the machine: another run of this journey may be saving and
// deleting presets of its own there at the same time. So every name this run
// makes ends with a tag of its own, the files are gone after it, and the list
// is checked for this run's names, not for its length or order.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "effectsui/videofx/videofxwindow.h"
#include "kernel/videofx/qzfilterpresets.h"
#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewpicture.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeydimmer.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/harness/undohistory.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFxPresetStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFxPresetWindowLabel[] = L"Video Event FX";
constexpr wchar_t kFxPresetShowsInvert[] = L"Video Event FX: Invert";
constexpr wchar_t kFxPresetInvertId[] = L"{Plume:net.tavro.test.invert}";
constexpr wchar_t kFxPresetName[] = L"Journey Quarter";
constexpr wchar_t kFxPresetOwnName[] = L"Journey Half";     // the plug-in's preset
constexpr wchar_t kFxPresetOwnTyped[] = L"journey HALF";   // its name in another case
constexpr wchar_t kFxPresetNamesBegin[] = L"journey ";     // every name above, ignoring case
constexpr ULONGLONG kFxPresetLeftoverAge = 24ull * 3600 * 10000000;  // 100 ns units: a day
constexpr double kFxPresetOwnMix = 0.5;
constexpr char kFxPresetOwnFile[] =
    "<?xml version=\"1.0\"?>\n\n<OfxPreset>\n    <OfxPlugin>net.tavro.test.invert</OfxPlugin>\n"
    "    <OfxParamTypeDouble name=\"mix\">\n        <OfxParamValue>0.500000</OfxParamValue>\n"
    "    </OfxParamTypeDouble>\n</OfxPreset>";
constexpr wchar_t kFxPresetBlockedName[] = L"Journey Blocked";  // a folder holds its file's name
constexpr wchar_t kFxPresetRefusedSave[] = L"cannot be saved or replaced";
constexpr wchar_t kFxPresetRefusedDelete[] = L"cannot be deleted";
constexpr wchar_t kFxPresetDefaultName[] = L"(Default)";
constexpr wchar_t kFxPresetUserFolder[] = L"\\OFX Presets\\net.tavro.test.invert\\Filter\\";
constexpr double kFxPresetSavedMix = 0.25, kFxPresetOtherMix = 0.75, kFxPresetDefaultMix = 1.0;
constexpr double kFxPresetMatchAboveDb = 30.0;  // the preview against the blend of ffmpeg's decode
constexpr double kFxPresetFullScale = 255.0;
constexpr int kFxPresetRampWidth = 720, kFxPresetRampHeight = 480;  // make_levels_media.sh
constexpr int kFxPresetBodyLeftOfButton = 12;
constexpr int kFxPresetTextChars = 200;
constexpr DWORD kFxPresetFocusWaitMs = 2000;
constexpr int kFxPresetTypeAttempts = 4;  // clicks and typings into a row the page may make anew
constexpr wchar_t kFxPresetShowsDimmer[] = L"Video Event FX: Test Dimmer";
constexpr double kFxPresetDimmedBelowDb = 20.0;  // a dimmed ramp against the plain one
constexpr wchar_t kFxUndoChangeStep[] = L"Invert Change";  // a value typed
constexpr wchar_t kFxUndoPresetStep[] = L"Invert Preset";  // a preset chosen


// A name of this run's own: `name` and a tag no other run (in this prefix or another) has.
std::wstring FxPresetRunName(const wchar_t* name) {
  static const std::wstring tag = [] {
    GUID id{};
    wchar_t text[16] = {};
    if (SUCCEEDED(CoCreateGuid(&id))) swprintf(text, 16, L" %08lX", static_cast<unsigned long>(id.Data1));
    return std::wstring(text);
  }();
  return name + tag;
}

// The user's preset folder of the test plug-ins' invert; empty without a documents folder.
std::wstring FxPresetUserFolder() {
  wchar_t documents[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) return {};
  return std::wstring(documents) + kFxPresetUserFolder;
}

// Files and folders a run of this journey left a day ago or more (it stopped
// before its end): gone, so that the shared folder does not grow. What is
// newer may be another run's at work, and stays.
void FxPresetSweepLeftovers(const std::wstring& folder) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG cutoff =
      ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) - kFxPresetLeftoverAge;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const ULONGLONG written =
        (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
    if (_wcsnicmp(found.cFileName, kFxPresetNamesBegin, wcslen(kFxPresetNamesBegin)) != 0 || written > cutoff)
      continue;
    const std::wstring path = folder + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(path.c_str());
    else DeleteFileW(path.c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The invert's blend of a picture's cells with their negative.
PictureCells FxPresetBlend(const PictureCells& plain, double mix) {
  PictureCells out = plain;
  for (double& c : out) c += mix * (kFxPresetFullScale - 2.0 * c);
  return out;
}

// The cells of the inner rows: the outer ones take in any bars beside the picture.
PictureCells FxPresetInner(const PictureCells& cells) {
  constexpr size_t kRow = kPictureCellGrid * 3;
  if (cells.size() < 3 * kRow) return {};
  return PictureCells(cells.begin() + kRow, cells.end() - kRow);
}

HWND FxPresetWindow(const RunningProgram& program) {
  return FindShownProgramWindowTitled(program, kFxPresetWindowLabel);
}

std::wstring FxPresetText(HWND w) {
  wchar_t text[kFxPresetTextChars] = {};
  if (w) GetWindowTextW(w, text, kFxPresetTextChars);
  return text;
}

// What a control of the program holds (its caption is not its text in another process).
std::wstring FxPresetControlText(HWND w) {
  wchar_t text[kFxPresetTextChars] = {};
  if (w) SendMessageW(w, WM_GETTEXT, kFxPresetTextChars, reinterpret_cast<LPARAM>(text));
  return text;
}

struct FxPresetControl {
  int id;
  HWND found;
};

BOOL CALLBACK FxPresetById(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<FxPresetControl*>(p);
  if (GetDlgCtrlID(w) != s->id || !IsWindowVisible(w)) return TRUE;
  s->found = w;
  return FALSE;
}

// A control of the window by its id, among all its descendants.
HWND FxPresetControlOf(HWND fx, int id) {
  FxPresetControl search{id, nullptr};
  if (fx) EnumChildWindows(fx, &FxPresetById, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

POINT FxPresetMiddle(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return POINT{r.right / 2, r.bottom / 2};
}

// The folder where the program looks for OpenFX plug-ins, and the journey's
// preset file (named `name` in the user's folder) gone after.
struct FxPresetSetting {
  explicit FxPresetSetting(const std::wstring& folder, const std::wstring& name)
      : named(TestOfxPlugIns::Elsewhere{folder}) {
    const std::wstring user = FxPresetUserFolder();
    if (user.empty()) return;
    FxPresetSweepLeftovers(user);
    presetFile = user + name + L".xml";
  }
  ~FxPresetSetting() {
    if (!presetFile.empty()) DeleteFileW(presetFile.c_str());
  }
  TestOfxPlugIns named;
  std::wstring presetFile;
};

// The ramp the journeys open, and ffmpeg's decode of it (made in `work`).
std::wstring FxPresetRamp() { return MediaFolder() + L"ramp.png"; }
PictureCells FxPresetDecodedRamp(const std::wstring& work) {
  return DecodedFrameCells(FxPresetRamp(), 0, kFxPresetRampWidth, kFxPresetRampHeight, work);
}

// What the preview shows at a mix: the blend of ffmpeg's decode.
std::function<bool()> FxPresetShows(RunningProgram& program, const PictureCells& decoded, double mix) {
  return [&program, &decoded, mix] {
    const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
    return !now.empty() &&
           CellsPsnr(FxPresetInner(now), FxPresetInner(FxPresetBlend(decoded, mix))) > kFxPresetMatchAboveDb;
  };
}

// The Video Event FX window on the invert, with its preset row.
struct FxPresetWindowSeen {
  HWND fx = nullptr;
  HWND presets = nullptr;     // the preset box
  HWND presetEdit = nullptr;  // its text
  HWND save = nullptr;
  HWND remove = nullptr;
  HWND floating = nullptr;    // the window the page lies on
};

// The project closed without saving (the window goes with it), then the program ends cleanly.
void FxPresetCloseUnsaved(RunningProgram& program) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_CLOSE, 0), 0);
  EXPECT_TRUE(program.WaitUntil([&] { return FxPresetWindow(program) == nullptr; })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// An effect the journeys drop on the ramp's event: its drag id and name, the
// window's title on it, and what the preview shows once it is dropped.
struct FxPresetEffect {
  const wchar_t* id;
  const wchar_t* name;
  const wchar_t* title;
  std::function<bool()> dropped;
};

// The ramp shown as ffmpeg decodes it, the effect dropped on its event and
// the event's FX button clicked: the window that opens on the effect.
void OpenFxWindowOnRamp(RunningProgram& program, const PictureCells& decoded, const FxPresetEffect& effect,
                        FxPresetWindowSeen* seen) {
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  PictureCells plain;
  ASSERT_STEP(program.WaitUntil([&] {
    return !(plain = CursorFrameCells(program.AskPreviewPicture())).empty();
  }), program);
  EXPECT_GT(CellsPsnr(FxPresetInner(plain), FxPresetInner(decoded)), kFxPresetMatchAboveDb)
      << "the preview does not show the ramp as ffmpeg decodes it";

  HWND strip = program.FindChild(kFxPresetStripClass);
  ASSERT_NE(strip, nullptr);
  RECT button{0, 0, 0, 0};  // the event's FX button
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneEventArea, &button)) << "the ramp's event shows no FX button";
  const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  const POINT body{button.left - kFxPresetBodyLeftOfButton, centre.y};
  IDataObject* dragged = EffectDrag(effect.id, effect.name, kVideoFxKindEffect);
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(program.DropData(strip, body, dragged), S_OK) << program.Failure();
  dragged->Release();
  ASSERT_STEP(program.WaitUntil(effect.dropped), program)
      << "the dropped " << testing::PrintToString(std::wstring(effect.name)) << " does not show in the preview";

  SetForegroundWindow(program.Frame());
  program.Click(strip, centre);
  ASSERT_STEP(program.WaitUntil([&] { return FxPresetText(FxPresetWindow(program)) == effect.title; }), program)
      << "the event's FX button opened no window on its " << testing::PrintToString(std::wstring(effect.name));
  seen->fx = FxPresetWindow(program);
  seen->presets = FxPresetControlOf(seen->fx, kVfxIdPresets);
  seen->save = FxPresetControlOf(seen->fx, kVfxIdSavePreset);
  seen->remove = FxPresetControlOf(seen->fx, kVfxIdDeletePreset);
  ASSERT_TRUE(seen->presets && seen->save && seen->remove) << "the window shows no preset row";
  seen->presetEdit = FindWindowExW(seen->presets, nullptr, L"Edit", nullptr);
  ASSERT_NE(seen->presetEdit, nullptr);
  seen->floating = GetAncestor(seen->fx, GA_ROOT);
}

// The same on the invert, which shows the whole negative when dropped.
void OpenInvertFxWindow(RunningProgram& program, const PictureCells& decoded, FxPresetWindowSeen* seen) {
  OpenFxWindowOnRamp(program, decoded,
                     {kFxPresetInvertId, L"Invert", kFxPresetShowsInvert,
                      FxPresetShows(program, decoded, kFxPresetDefaultMix)},
                     seen);
  if (testing::Test::HasFatalFailure()) return;
  ASSERT_NE(FxPresetControlOf(seen->fx, kVfxIdFirstParam), nullptr) << "the window shows no mix row";
}

// The preview through the dimmer: the ramp, darker than ffmpeg decodes it.
std::function<bool()> FxPresetShowsDimmed(RunningProgram& program, const PictureCells& decoded) {
  return [&program, &decoded] {
    const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
    return !now.empty() && CellsPsnr(FxPresetInner(now), FxPresetInner(decoded)) < kFxPresetDimmedBelowDb;
  };
}

// The same on the tests' dimmer, which shows the ramp darker when dropped.
void OpenDimmerFxWindow(RunningProgram& program, const PictureCells& decoded, FxPresetWindowSeen* seen) {
  OpenFxWindowOnRamp(program, decoded,
                     {kJourneyDimmerId, kJourneyDimmerName, kFxPresetShowsDimmer,
                      FxPresetShowsDimmed(program, decoded)},
                     seen);
}

// What the preview shows with the dimmer at a strength: at full strength
// ffmpeg's decode itself; below it, a picture darker than the default
// strength's, its mean against the decode's nearer the strength than the
// default (the preview's range conversion keeps a scaled ramp from matching
// the scaled decode cell for cell).
std::function<bool()> FxPresetShowsStrength(RunningProgram& program, const PictureCells& decoded, int32_t strength) {
  constexpr int32_t kFullStrength = 100;
  return [&program, &decoded, strength] {
    const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
    if (now.empty()) return false;
    if (strength == kFullStrength) return CellsPsnr(FxPresetInner(now), FxPresetInner(decoded)) > kFxPresetMatchAboveDb;
    auto sum = [](const PictureCells& cells) { return std::accumulate(cells.begin(), cells.end(), 0.0); };
    const double ratio = sum(FxPresetInner(now)) / sum(FxPresetInner(decoded));
    return ratio < (strength + kTestTransformDefaultStrength) / (2.0 * kFullStrength);
  };
}

// The dimmer's objects offer their own named settings while it is set.
struct FxPresetDimmerNamedSettings {
  FxPresetDimmerNamedSettings() { SetEnvironmentVariableW(kTestTransformNamedSettingsVariable, L"1"); }
  ~FxPresetDimmerNamedSettings() { SetEnvironmentVariableW(kTestTransformNamedSettingsVariable, nullptr); }
};

// The program started on the ramp, the invert's window opened on it; false
// (with the failure noted) when it did not come.
bool StartOnInvertWindow(RunningProgram& program, const PictureCells& decoded, FxPresetWindowSeen* seen) {
  if (!program.Start(Quoted(FxPresetRamp()))) {
    ADD_FAILURE() << program.Failure();
    return false;
  }
  OpenInvertFxWindow(program, decoded, seen);
  return !testing::Test::HasFatalFailure();
}

// Whether `w` is what lies under its own middle, so that a click there reaches it.
bool FxPresetUnderItsMiddle(HWND w) {
  POINT middle = FxPresetMiddle(w);
  return w && ClientToScreen(w, &middle) && WindowFromPoint(middle) == w;
}

// A box of the window clicked until it has the keyboard (the window comes
// to the front first, which a click given while it comes may miss). The
// click waits until the box lies where it is clicked: one given elsewhere
// may press a button of the window (its Plug-in Chain opens the chooser).
bool FxPresetClickInto(RunningProgram& program, HWND floating, const std::function<HWND()>& box) {
  return program.WaitUntil([&] {
    SetForegroundWindow(floating);
    if (!program.WaitUntil([&] { return FxPresetUnderItsMiddle(box()); }, kFxPresetFocusWaitMs)) return false;
    program.Click(box(), FxPresetMiddle(box()));
    return program.WaitUntil([&] { return program.FocusWindow() == box(); }, kFxPresetFocusWaitMs);
  });
}

// A value typed into the mix row of the window (Enter applies it). The page
// may make its rows again just after the click (a save or a load it still
// follows), taking the keys' box away: then the row is clicked and typed into again.
void FxPresetTypeMix(RunningProgram& program, HWND fx, HWND floating, const wchar_t* text) {
  auto mixEdit = [&] { return FxPresetControlOf(fx, kVfxIdFirstParam); };
  bool typed = false;
  for (int attempt = 0; attempt < kFxPresetTypeAttempts && !typed; ++attempt) {
    ASSERT_TRUE(FxPresetClickInto(program, floating, mixEdit)) << "the mix row does not take the keyboard";
    TypeOverField(text);
    typed = program.WaitUntil([&] { return FxPresetControlText(mixEdit()) == text; }, kFxPresetFocusWaitMs);
  }
  ASSERT_TRUE(typed) << "the mix row holds " << testing::PrintToString(FxPresetControlText(mixEdit())) << "; "
                     << program.Failure();
  TapKeys({VK_RETURN});
}

// A folder where a user preset's file would go, so that the file cannot be
// written; gone before and after.
struct FxPresetBlockedFile {
  FxPresetBlockedFile(const std::wstring& userPreset, const std::wstring& name) {
    const std::wstring folder = userPreset.substr(0, userPreset.find_last_of(L'\\') + 1);
    path = folder + name + L".xml";
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  }
  ~FxPresetBlockedFile() { RemoveDirectoryW(path.c_str()); }
  std::wstring path;
};

// The preset files of a folder gone.
void FxPresetEmptyFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*.xml").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The text of a file, or empty.
std::string FxPresetFileText(const std::wstring& path) {
  std::string file;
  if (FILE* in = _wfopen(path.c_str(), L"rb")) {
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof(chunk), in)) > 0;) file.append(chunk, n);
    fclose(in);
  }
  return file;
}

// How many entries of the preset box are `name`, ignoring case.
int FxPresetListed(HWND presets, const std::wstring& name) {
  const int count = static_cast<int>(SendMessageW(presets, CB_GETCOUNT, 0, 0));
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    wchar_t item[kFxPresetTextChars] = {};
    if (SendMessageW(presets, CB_GETLBTEXTLEN, i, 0) >= kFxPresetTextChars) continue;
    SendMessageW(presets, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    if (_wcsicmp(item, name.c_str()) == 0) ++listed;
  }
  return listed;
}

// The preset box (it has the keyboard) stepped by `key` until it shows
// `target`: other runs' presets may lie between, so the steps are as many as
// it takes, each waited for, up to one more than the list holds. Before each
// step the program is waited for until `settled` holds (when one is given).
bool FxPresetStepTo(RunningProgram& program, HWND presets, HWND presetEdit, WORD key, const std::wstring& target,
                    const std::function<bool()>& settled = nullptr) {
  const int most = static_cast<int>(SendMessageW(presets, CB_GETCOUNT, 0, 0)) + 1;
  for (int step = 0; step < most && FxPresetControlText(presetEdit) != target; ++step) {
    if (settled && !program.WaitUntil(settled)) return false;
    const std::wstring before = FxPresetControlText(presetEdit);
    TapKeys({key});
    if (!program.WaitUntil([&] { return FxPresetControlText(presetEdit) != before; })) return false;
  }
  return FxPresetControlText(presetEdit) == target;
}

// `typed` put into the preset box and `button` clicked: a box (one more of
// `boxes`, which the program's boxes are answered into) says `says` and names `typed`.
void FxPresetRefusalTold(RunningProgram& program, const FxPresetWindowSeen& seen,
                         const std::vector<std::wstring>& boxes, const std::wstring& typed, HWND button,
                         const std::wstring& says) {
  ASSERT_TRUE(FxPresetClickInto(program, seen.floating, [&] { return seen.presetEdit; }))
      << "the preset box does not take the keyboard";
  TypeOverField(typed.c_str());
  ASSERT_STEP(program.WaitUntil([&] { return FxPresetControlText(seen.presetEdit) == typed; }), program);
  const size_t before = boxes.size();
  program.Click(button, FxPresetMiddle(button));
  ASSERT_STEP(program.WaitUntil([&] { return boxes.size() > before; }), program) << "no box told the refusal";
  EXPECT_NE(boxes.back().find(says), std::wstring::npos) << testing::PrintToString(boxes.back());
  EXPECT_NE(boxes.back().find(typed), std::wstring::npos) << testing::PrintToString(boxes.back());
}

// The value of the "mix" parameter the preset file keeps; -1 without one.
double FxPresetFileMix(const std::wstring& path) {
  const std::string file = FxPresetFileText(path);
  const size_t param = file.find("<OfxParamTypeDouble name=\"mix\">");
  if (param == std::string::npos) return -1.0;
  const std::string open = "<OfxParamValue>";
  const size_t value = file.find(open, param);
  return value == std::string::npos ? -1.0 : std::atof(file.c_str() + value + open.size());
}

TEST(VideoFxPresetJourney, APresetSavedInTheVideoFxWindowIsAFileThatBringsItsValuesBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring presetName = FxPresetRunName(kFxPresetName);
  const FxPresetSetting setting(TestOfxPlugIns::BuiltFolder(), presetName);
  ASSERT_TRUE(setting.named.Holds(L"invert.ofx"));
  ASSERT_FALSE(setting.presetFile.empty()) << "no documents folder";
  const StoreSnapshot settings;  // the window layout the program keeps at its exit
  const PictureCells decoded = FxPresetDecodedRamp(WorkFolder(L"VideoFxPreset"));
  ASSERT_FALSE(decoded.empty()) << "ffmpeg did not decode the ramp";

  RunningProgram program;
  FxPresetWindowSeen seen;
  if (!StartOnInvertWindow(program, decoded, &seen)) return;
  auto shows = [&](double mix) { return FxPresetShows(program, decoded, mix); };
  const HWND fx = seen.fx, presets = seen.presets, save = seen.save, remove = seen.remove;
  const HWND presetEdit = seen.presetEdit, floating = seen.floating;

  // The mix row's value box (the page makes its rows again as the plug-in's values change).
  auto mixEdit = [&] { return FxPresetControlOf(fx, kVfxIdFirstParam); };
  auto clickInto = [&](const std::function<HWND()>& box) { return FxPresetClickInto(program, floating, box); };
  auto typeMix = [&](const wchar_t* text) { FxPresetTypeMix(program, fx, floating, text); };
  auto presetBox = [&] { return presetEdit; };
  ASSERT_NE(mixEdit(), nullptr) << "the window shows no mix row";
  typeMix(L"0.25");
  ASSERT_STEP(program.WaitUntil(shows(kFxPresetSavedMix)), program)
      << "the mix typed does not show; the row holds " << testing::PrintToString(FxPresetControlText(mixEdit()))
      << " root " << floating << " frame " << program.Frame();

  // Saved under a name typed into the preset box: a file in the user's documents.
  ASSERT_TRUE(clickInto(presetBox)) << "the preset box does not take the keyboard";
  TypeOverField(presetName.c_str());
  ASSERT_STEP(program.WaitUntil([&] { return FxPresetControlText(presetEdit) == presetName; }), program);
  program.Click(save, FxPresetMiddle(save));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(setting.presetFile); }), program)
      << "Save wrote no preset file " << testing::PrintToString(setting.presetFile);
  ASSERT_STEP(program.WaitUntil([&] { return FxPresetFileMix(setting.presetFile) == kFxPresetSavedMix; }), program)
      << "the preset file keeps the mix " << FxPresetFileMix(setting.presetFile);
  EXPECT_EQ(FxPresetListed(presets, kFxPresetDefaultName), 1) << "the list shows no defaults";
  EXPECT_EQ(FxPresetListed(presets, presetName), 1) << "the list does not show the saved preset once";
  EXPECT_EQ(FxPresetControlText(presetEdit), presetName);

  typeMix(L"0.75");
  ASSERT_STEP(program.WaitUntil(shows(kFxPresetOtherMix)), program)
      << "the second mix typed does not show; the row holds " << testing::PrintToString(FxPresetControlText(mixEdit()));

  // Up in the preset box: the defaults; Down: the saved preset again.
  ASSERT_TRUE(clickInto(presetBox)) << "the preset box does not take the keyboard";
  ASSERT_STEP(FxPresetStepTo(program, presets, presetEdit, VK_UP, kFxPresetDefaultName), program)
      << "Up did not reach (Default); the box shows " << testing::PrintToString(FxPresetControlText(presetEdit));
  ASSERT_STEP(program.WaitUntil(shows(kFxPresetDefaultMix)), program) << "(Default) did not bring the defaults back";
  // The mix the page shows once the preview shows it too: what the last
  // load replaced (the defaults, unless another run's preset lay between).
  double mixReplaced = kFxPresetDefaultMix;
  auto settled = [&] {
    const double row = std::wcstod(FxPresetControlText(mixEdit()).c_str(), nullptr);
    if (!shows(row)()) return false;
    mixReplaced = row;
    return true;
  };
  ASSERT_STEP(FxPresetStepTo(program, presets, presetEdit, VK_DOWN, presetName, settled), program)
      << "Down did not reach the saved preset; the box shows "
      << testing::PrintToString(FxPresetControlText(presetEdit));
  ASSERT_STEP(program.WaitUntil(shows(kFxPresetSavedMix)), program) << "the preset did not bring its mix back";
  ASSERT_STEP(program.WaitUntil([&] { return std::wcstod(FxPresetControlText(mixEdit()).c_str(), nullptr) == kFxPresetSavedMix; }),
              program)
      << "the mix row shows " << testing::PrintToString(FxPresetControlText(mixEdit()));

  // Deleted by its name in the box (the preset shown): the file and the list entry go.
  program.Click(remove, FxPresetMiddle(remove));
  ASSERT_STEP(program.WaitUntil([&] { return !FileExists(setting.presetFile); }), program)
      << "Delete left the preset file";
  EXPECT_TRUE(program.WaitUntil([&] { return FxPresetListed(presets, presetName) == 0; }))
      << "the list still names the deleted preset";

  // The load was one undo step: undone, the values it replaced.
  const size_t beforeUndo = program.Notices().size();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil(shows(mixReplaced)), program)
      << "Undo did not take the preset's load back to the mix " << mixReplaced;
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeUndo), program);

  FxPresetCloseUnsaved(program);
}

TEST(VideoFxPresetJourney, ThePlugInsOwnPresetAppliesAndIsNeitherSavedOverNorDeleted) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  // A copy of the invert with a preset of its own beside it.
  const std::wstring work = WorkFolder(L"VideoFxOwnPreset");
  const std::wstring plugIns = work + L"OFX";
  const std::wstring ownFolder = work + L"Presets\\net.tavro.test.invert\\Filter\\";
  ASSERT_TRUE(CreateDirectoryW(plugIns.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CopyFileW((TestOfxPlugIns::BuiltFolder() + L"\\invert.ofx").c_str(), (plugIns + L"\\invert.ofx").c_str(), FALSE));
  const int made = SHCreateDirectoryExW(nullptr, ownFolder.c_str(), nullptr);
  ASSERT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << made;
  FxPresetEmptyFolder(ownFolder);  // an earlier run's preset, under its own tag
  const std::wstring ownName = FxPresetRunName(kFxPresetOwnName);
  const std::wstring ownTyped = FxPresetRunName(kFxPresetOwnTyped);
  const std::wstring blockedName = FxPresetRunName(kFxPresetBlockedName);
  const std::wstring ownFile = ownFolder + ownName + L".xml";
  if (FILE* out = _wfopen(ownFile.c_str(), L"wb")) {
    fputs(kFxPresetOwnFile, out);
    fclose(out);
  }
  ASSERT_EQ(FxPresetFileText(ownFile), kFxPresetOwnFile);
  const FxPresetSetting setting(plugIns, ownTyped);  // a user preset the refusal must not make
  ASSERT_FALSE(setting.presetFile.empty()) << "no documents folder";
  const StoreSnapshot settings;
  const PictureCells decoded = FxPresetDecodedRamp(work);
  ASSERT_FALSE(decoded.empty()) << "ffmpeg did not decode the ramp";

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(FxPresetRamp()))) << program.Failure();
  const FxPresetBlockedFile blocked(setting.presetFile, blockedName);
  ASSERT_NE(GetFileAttributesW(blocked.path.c_str()), INVALID_FILE_ATTRIBUTES);
  std::vector<std::wstring> boxes;  // the boxes the preset row shows, answered OK
  program.AnswerBoxes([&boxes](const std::wstring& text) {
    boxes.push_back(text);
    return IDOK;
  });
  FxPresetWindowSeen seen;
  OpenInvertFxWindow(program, decoded, &seen);
  if (testing::Test::HasFatalFailure()) return;
  auto presetBox = [&] { return seen.presetEdit; };
  // The plug-in's presets come first, after the defaults (other runs' user presets may follow).
  ASSERT_EQ(FxPresetListed(seen.presets, ownName), 1) << "the list does not show the plug-in's preset once";
  wchar_t second[kFxPresetTextChars] = {};
  SendMessageW(seen.presets, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(second));
  EXPECT_EQ(second, ownName);

  // Down in the preset box (past "(Default)" when nothing is chosen yet):
  // the plug-in's preset, its mix in the preview.
  ASSERT_TRUE(FxPresetClickInto(program, seen.floating, presetBox)) << "the preset box does not take the keyboard";
  ASSERT_STEP(FxPresetStepTo(program, seen.presets, seen.presetEdit, VK_DOWN, ownName), program)
      << "Down did not reach the plug-in's preset; the box shows "
      << testing::PrintToString(FxPresetControlText(seen.presetEdit));
  ASSERT_STEP(program.WaitUntil(FxPresetShows(program, decoded, kFxPresetOwnMix)), program)
      << "the plug-in's preset did not bring its mix";

  // Save and Delete under its name each tell the user and change nothing;
  // so does a save whose file cannot be written (its box names the preset).
  struct Refused {
    std::wstring typed;
    HWND button;
    std::wstring says;
  };
  const Refused cases[] = {{ownTyped, seen.save, kFxPresetRefusedSave},
                           {ownName, seen.remove, kFxPresetRefusedDelete},
                           {blockedName, seen.save, blockedName}};
  for (const Refused& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    const int listedBefore = FxPresetListed(seen.presets, c.typed);
    FxPresetRefusalTold(program, seen, boxes, c.typed, c.button, c.says);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(FxPresetFileText(ownFile), kFxPresetOwnFile) << "the plug-in's preset file changed";
    EXPECT_FALSE(FileExists(setting.presetFile)) << "a user preset was made under the plug-in's name";
    EXPECT_EQ(FxPresetListed(seen.presets, c.typed), listedBefore) << "the refusal changed the list";
  }
  EXPECT_TRUE(program.WaitUntil(FxPresetShows(program, decoded, kFxPresetOwnMix))) << "the refusals changed the picture";

  FxPresetCloseUnsaved(program);
}

TEST(VideoFxPresetJourney, ATransformFiltersOwnSettingsComeFirstAreChosenAndCannotBeReplaced) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const FxPresetDimmerNamedSettings named;
  const JourneyDimmer dimmer(nullptr);
  ASSERT_NE(dimmer.Server(), nullptr) << "no " << Narrow(kTestTransformDll) << " beside the plug-in host's tests";
  ASSERT_TRUE(dimmer.Registered());
  const PictureCells decoded = FxPresetDecodedRamp(WorkFolder(L"VideoFxFilterSettings"));
  ASSERT_FALSE(decoded.empty()) << "ffmpeg did not decode the ramp";

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(FxPresetRamp()))) << program.Failure();
  std::vector<std::wstring> boxes;  // the boxes the preset row shows, answered OK
  program.AnswerBoxes([&boxes](const std::wstring& text) {
    boxes.push_back(text);
    return IDOK;
  });
  FxPresetWindowSeen seen;
  OpenDimmerFxWindow(program, decoded, &seen);
  if (testing::Test::HasFatalFailure()) return;
  auto presetBox = [&] { return seen.presetEdit; };

  // The filter's own settings are listed once each, first and in its order.
  int at = -1;
  for (const TestTransformNamedSetting& setting : kTestTransformNamedSettings) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(setting.name)));
    EXPECT_EQ(FxPresetListed(seen.presets, setting.name), 1) << "the list does not show the setting once";
    const int index = static_cast<int>(
        SendMessageW(seen.presets, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(setting.name)));
    EXPECT_EQ(index, at + 1) << "the setting is not next in the list";
    at = index;
  }
  // Down in the preset box reaches each in turn.
  ASSERT_TRUE(FxPresetClickInto(program, seen.floating, presetBox)) << "the preset box does not take the keyboard";
  for (const TestTransformNamedSetting& setting : kTestTransformNamedSettings) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(setting.name)));
    ASSERT_STEP(FxPresetStepTo(program, seen.presets, seen.presetEdit, VK_DOWN, setting.name), program)
        << "Down did not reach the setting; the box shows "
        << testing::PrintToString(FxPresetControlText(seen.presetEdit));
    EXPECT_TRUE(program.WaitUntil(FxPresetShowsStrength(program, decoded, setting.strength)))
        << "the preview does not show the ramp at the setting's strength";
  }

  // Save and Delete under such a name each tell the user and change nothing.
  struct Refused {
    const wchar_t* typed;
    HWND button;
    const wchar_t* says;
  };
  const Refused cases[] = {{kTestTransformNamedSettings[0].name, seen.save, kFxPresetRefusedSave},
                           {kTestTransformNamedSettings[0].name, seen.remove, kFxPresetRefusedDelete}};
  for (const Refused& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.says)));
    const int countBefore = static_cast<int>(SendMessageW(seen.presets, CB_GETCOUNT, 0, 0));
    FxPresetRefusalTold(program, seen, boxes, c.typed, c.button, c.says);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(static_cast<int>(SendMessageW(seen.presets, CB_GETCOUNT, 0, 0)), countBefore)
        << "the refusal changed the list";
    EXPECT_EQ(FxPresetListed(seen.presets, c.typed), 1) << "the refusal changed the list";
  }

  FxPresetCloseUnsaved(program);
}

constexpr int32_t kFxPresetDimmerSavedStrength = 70;  // the dimmer's start, kept as a user preset
constexpr double kFxPresetRenderedAboveDb = 40.0;     // a render against the dimmed decode
constexpr DWORD kFxPresetRenderTimeoutMs = 180000;
constexpr wchar_t kFxPresetRenderSpan[] = L"0;0.2";
constexpr wchar_t kFxPresetRenderTemplate[] = L"NTSC Uncompressed";

// The preview with the dimmer between two strengths (the ramp's sum against
// the decode's, in hundredths).
std::function<bool()> FxPresetShowsBetween(RunningProgram& program, const PictureCells& decoded, int32_t above,
                                           int32_t below) {
  return [&program, &decoded, above, below] {
    const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
    if (now.empty()) return false;
    auto sum = [](const PictureCells& cells) { return std::accumulate(cells.begin(), cells.end(), 0.0); };
    const double ratio = 100.0 * sum(FxPresetInner(now)) / sum(FxPresetInner(decoded));
    return ratio > above && ratio < below;
  };
}

// The dimmer's user preset of that name gone from the store (the window's
// Delete aside: a run stopped before it leaves none behind).
struct FxPresetDimmerPresetGone {
  explicit FxPresetDimmerPresetGone(std::wstring n) : name(std::move(n)) {}
  ~FxPresetDimmerPresetGone() {
    const std::wstring key = std::wstring(kQzFilterPresetKey) + L"\\" + kJourneyDimmerId;
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str());
  }
  std::wstring name;
};

// ffmpeg's chain that makes the render's frame of the ramp with the dimmer at
// a strength: the square-pixel still fitted into the 525/60 frame's narrower
// pixels (black rows above and below), and each RGB channel scaled by the
// strength as the filter scales it, over the studio range the project's
// 8-bit pictures hold (so the dark bars fall below black and clip).
std::string FxPresetDimChain(int32_t strength) {
  const std::string s = std::to_string(strength);
  const std::string dim = "((val*219/255+16)*" + s + "/100-16)*255/219+0.5";
  return "scale=720:436,lutrgb=r=" + dim + ":g=" + dim + ":b=" + dim + ",pad=720:480:0:22";
}

// The project rendered from the command line; its first frame against the
// ramp dimmed to `strength`.
void FxPresetRenderMatches(const std::wstring& project, int32_t strength, const std::wstring& work) {
  const std::wstring out = work + L"dimmed" + std::to_wstring(strength) + L".avi";
  {
    RunningProgram render;
    render.AllowBoxes(true);
    ASSERT_TRUE(render.Start(Quoted(project) + L" -TIMESELECT:" + kFxPresetRenderSpan + L" -RENDERAS " +
                             Quoted(out + L"|" + kFxPresetRenderTemplate) + L" -EXIT"))
        << render.Failure();
    ASSERT_TRUE(render.WaitUntil([&] { return WaitForSingleObject(render.Process(), 0) == WAIT_OBJECT_0; },
                                 kFxPresetRenderTimeoutMs))
        << render.Failure();
    EXPECT_EQ(render.WaitForExit(), 0u) << render.Failure();
  }
  ASSERT_TRUE(FileExists(out)) << "the command line rendered nothing";
  std::string why;
  const std::vector<FramePsnr> measured = ComparedFrames(out, FxPresetRamp(), FxPresetDimChain(strength), {0}, work, &why);
  ASSERT_EQ(measured.size(), 1u) << why;
  std::printf("dimmer at %d rendered: %.2f dB\n", strength, measured[0].psnr);
  EXPECT_GE(measured[0].psnr, kFxPresetRenderedAboveDb) << "the render is not the ramp at strength " << strength;
  DeleteFileW(out.c_str());
}

TEST(VideoFxPresetJourney, ATransformFiltersSavedPresetAndOwnSettingReachACommandLineRender) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring presetName = FxPresetRunName(L"Journey Dim");
  const FxPresetDimmerPresetGone gone(presetName);
  const FxPresetDimmerNamedSettings named;
  const JourneyDimmer dimmer(&kFxPresetDimmerSavedStrength);
  ASSERT_NE(dimmer.Server(), nullptr) << "no " << Narrow(kTestTransformDll) << " beside the plug-in host's tests";
  ASSERT_TRUE(dimmer.Registered());
  const StoreSnapshot settings;
  const std::wstring work = WorkFolder(L"VideoFxFilterPresetRender");
  const PictureCells decoded = FxPresetDecodedRamp(work);
  ASSERT_FALSE(decoded.empty()) << "ffmpeg did not decode the ramp";
  const int32_t faint = kTestTransformNamedSettings[0].strength;
  const std::wstring faintProject = work + L"faint.tav", savedProject = work + L"saved.tav";
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(FxPresetRamp()))) << program.Failure();
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    FxPresetWindowSeen seen;
    OpenDimmerFxWindow(program, decoded, &seen);
    if (testing::Test::HasFatalFailure()) return;
    auto presetBox = [&] { return seen.presetEdit; };

    // The dimmer as dropped kept as a preset of the user's.
    ASSERT_TRUE(FxPresetClickInto(program, seen.floating, presetBox)) << "the preset box does not take the keyboard";
    TypeOverField(presetName);
    ASSERT_STEP(program.WaitUntil([&] { return FxPresetControlText(seen.presetEdit) == presetName; }), program);
    program.Click(seen.save, FxPresetMiddle(seen.save));
    ASSERT_STEP(program.WaitUntil([&] { return FxPresetListed(seen.presets, presetName) == 1; }), program)
        << "Save did not list the preset";

    // "Faint" chosen, the project saved; then the saved preset, saved again.
    struct Chosen {
      std::wstring name;
      WORD key;
      int32_t above, below;  // the preview's strength between these
      std::wstring project;
    };
    const Chosen chosen[] = {
        {kTestTransformNamedSettings[0].name, VK_UP, 0, (faint + kFxPresetDimmerSavedStrength) / 2, faintProject},
        {presetName, VK_DOWN, (faint + kFxPresetDimmerSavedStrength) / 2, (kFxPresetDimmerSavedStrength + 100) / 2,
         savedProject}};
    for (const Chosen& c : chosen) {
      SCOPED_TRACE(testing::PrintToString(c.name));
      ASSERT_TRUE(FxPresetClickInto(program, seen.floating, presetBox)) << "the preset box does not take the keyboard";
      ASSERT_STEP(FxPresetStepTo(program, seen.presets, seen.presetEdit, c.key, c.name), program)
          << "the box did not reach the preset; it shows " << testing::PrintToString(FxPresetControlText(seen.presetEdit));
      ASSERT_STEP(program.WaitUntil(FxPresetShowsBetween(program, decoded, c.above, c.below)), program)
          << "the preview does not show the preset's strength";
      ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(c.project)), program);
      ASSERT_STEP(program.WaitUntil([&] { return FileExists(c.project); }), program) << "the project was not saved";
    }

    // Delete takes the user's preset away again.
    program.Click(seen.remove, FxPresetMiddle(seen.remove));
    EXPECT_TRUE(program.WaitUntil([&] { return FxPresetListed(seen.presets, presetName) == 0; }))
        << "Delete left the preset listed";
    FxPresetCloseUnsaved(program);
  }
  // The render programs' new dimmers start at the filter's default: the
  // strength each renders at is the one its project's keyframe holds.
  SetEnvironmentVariableW(kTestTransformStrengthVariable, nullptr);
  FxPresetRenderMatches(faintProject, faint, work);
  FxPresetRenderMatches(savedProject, kFxPresetDimmerSavedStrength, work);
  DeleteFileW(faintProject.c_str());
  DeleteFileW(savedProject.c_str());
}

constexpr wchar_t kFxPresetPaneClass[] = L"Tavro.Class.EffectBrowser";
constexpr wchar_t kFxPresetPaneTitle[] = L"Video FX";
constexpr wchar_t kFxPresetThumbsClass[] = L"Ulvo.Tavro.Class.ThumbnailView";
constexpr wchar_t kFxPresetPaneInvert[] = L"Invert";
constexpr POINT kFxPresetThumbsGap{2, 2};   // a point of the thumbnails' background, in the gap round the grid
constexpr long kFxPresetCellPixels = 2000;  // fewer than a thumbnail and its name cover
constexpr long kFxPresetSettledPixels = 200;  // two reads this near: the thumbnails are drawn
constexpr int kFxPresetPaneAttempts = 3;

// The Video FX pane in the frame (only a shown one unless `hiddenToo`), or null.
HWND FxPresetPane(const RunningProgram& program, bool hiddenToo = false) {
  return FindDescendantWhere(program.Frame(), [hiddenToo](HWND window) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    return wcscmp(cls, kFxPresetPaneClass) == 0 && (hiddenToo || IsWindowVisible(window)) &&
           WindowText(window) == kFxPresetPaneTitle;
  });
}

// How many pixels of the pane's thumbnails are not their background, as the
// frame shows them; -1 when the program did not answer.
long FxPresetThumbPixels(RunningProgram& program, HWND thumbs) {
  RECT r{};
  GetClientRect(thumbs, &r);
  MapWindowPoints(thumbs, program.Frame(), reinterpret_cast<POINT*>(&r), 2);
  const std::vector<uint32_t> seen = program.AskFramePart(r);
  const int width = r.right - r.left;
  if (seen.empty() || width <= kFxPresetThumbsGap.x || r.bottom - r.top <= kFxPresetThumbsGap.y) return -1;
  const uint32_t background = seen[static_cast<size_t>(kFxPresetThumbsGap.y * width + kFxPresetThumbsGap.x)];
  return static_cast<long>(std::count_if(seen.begin(), seen.end(), [&](uint32_t p) { return p != background; }));
}

// The thumbnails' count of drawn pixels once two reads agree, and the test
// it meets; -1 when it never settles so.
long FxPresetSettledPixels(RunningProgram& program, HWND thumbs, const std::function<bool(long)>& wanted) {
  long last = -1, now = -1;
  const bool settled = program.WaitUntil([&] {
    last = now;
    now = FxPresetThumbPixels(program, thumbs);
    return now >= 0 && last >= 0 && std::labs(now - last) < kFxPresetSettledPixels && wanted(now);
  });
  return settled ? now : -1;
}

TEST(VideoFxPresetJourney, APresetSavedOrDeletedInTheWindowChangesTheOpenVideoFxPanesThumbnails) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring presetName = FxPresetRunName(kFxPresetName);
  const FxPresetSetting setting(TestOfxPlugIns::BuiltFolder(), presetName);
  ASSERT_FALSE(setting.presetFile.empty()) << "no documents folder";
  const StoreSnapshot settings;
  const PictureCells decoded = FxPresetDecodedRamp(WorkFolder(L"VideoFxPresetPane"));
  ASSERT_FALSE(decoded.empty()) << "ffmpeg did not decode the ramp";

  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(FxPresetRamp()))) << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  FxPresetWindowSeen seen;
  OpenInvertFxWindow(program, decoded, &seen);
  if (testing::Test::HasFatalFailure()) return;

  // View > Video FX: the pane, the invert chosen in its list of plug-ins.
  // A pane behind another one's tab is taken away by the command, and shown by the next.
  HWND pane = nullptr;
  for (int attempt = 0; attempt < kFxPresetPaneAttempts && !(pane = FxPresetPane(program)); ++attempt) {
    const HWND hidden = FxPresetPane(program, true);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_VIEW_VIDEO_FX, 0), 0);
    program.WaitUntil([&] { return (pane = FxPresetPane(program)) != nullptr || (hidden && !IsWindow(hidden)); });
  }
  ASSERT_NE(pane, nullptr) << "View > Video FX showed no pane in the frame; " << program.Failure();
  HWND list = FindDescendant(pane, L"SysListView32");
  HWND thumbs = FindDescendant(pane, kFxPresetThumbsClass);
  ASSERT_TRUE(list && thumbs) << "the pane has no list of plug-ins or no thumbnails";
  const std::vector<std::wstring> names = ListViewLines(program, list);
  const auto invert = std::find(names.begin(), names.end(), kFxPresetPaneInvert);
  ASSERT_NE(invert, names.end()) << "the pane does not list the invert";
  RECT item{LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, static_cast<WPARAM>(invert - names.begin()), &item));
  program.Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  ASSERT_STEP(program.WaitUntil([&] {
    return ListView_GetNextItem(list, -1, LVNI_SELECTED) == static_cast<int>(invert - names.begin());
  }), program) << "the click did not choose the invert in the pane";
  const long before = FxPresetSettledPixels(program, thumbs, [](long) { return true; });
  ASSERT_GT(before, 0) << "the pane shows no thumbnails of the invert; " << program.Failure();

  // Saved in the window: one thumbnail more in the pane, which stayed open.
  ASSERT_TRUE(FxPresetClickInto(program, seen.floating, [&] { return seen.presetEdit; }))
      << "the preset box does not take the keyboard";
  TypeOverField(presetName);
  ASSERT_STEP(program.WaitUntil([&] { return FxPresetControlText(seen.presetEdit) == presetName; }), program);
  program.Click(seen.save, FxPresetMiddle(seen.save));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(setting.presetFile); }), program) << "Save wrote no preset file";
  const long saved = FxPresetSettledPixels(program, thumbs, [&](long n) { return n >= before + kFxPresetCellPixels; });
  ASSERT_GE(saved, 0) << "the pane shows no thumbnail more after the save (" << before << " pixels drawn before, "
                      << FxPresetThumbPixels(program, thumbs) << " now)";

  // Deleted in the window: the thumbnail goes from the pane.
  program.Click(seen.remove, FxPresetMiddle(seen.remove));
  ASSERT_STEP(program.WaitUntil([&] { return !FileExists(setting.presetFile); }), program) << "Delete left the file";
  EXPECT_GE(FxPresetSettledPixels(program, thumbs, [&](long n) { return n <= saved - kFxPresetCellPixels; }), 0)
      << "the pane still shows the deleted preset's thumbnail (" << saved << " pixels drawn after the save, "
      << FxPresetThumbPixels(program, thumbs) << " now)";

  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_CLOSE, 0), 0);
  EXPECT_TRUE(program.WaitUntil([&] { return FxPresetWindow(program) == nullptr; })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The window's edits are undo steps named for the effect: the operation's
// word once, around the plug-in's name, as the Undo button's list shows it.
TEST(VideoFxUndoNameJourney, AValueTypedAndAPresetChosenAreStepsNamedForTheEffectOnce) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const FxPresetSetting setting(TestOfxPlugIns::BuiltFolder(), FxPresetRunName(kFxPresetName));
  ASSERT_TRUE(setting.named.Holds(L"invert.ofx"));
  const StoreSnapshot settings;
  const PictureCells decoded = FxPresetDecodedRamp(WorkFolder(L"VideoFxUndoName"));
  ASSERT_FALSE(decoded.empty()) << "ffmpeg did not decode the ramp";

  RunningProgram program;
  FxPresetWindowSeen seen;
  if (!StartOnInvertWindow(program, decoded, &seen)) return;

  FxPresetTypeMix(program, seen.fx, seen.floating, L"0.25");
  if (testing::Test::HasFatalFailure()) return;
  ASSERT_STEP(program.WaitUntil(FxPresetShows(program, decoded, kFxPresetSavedMix)), program)
      << "the mix typed does not show";
  EXPECT_EQ(NewestUndoStep(program), kFxUndoChangeStep);

  // "(Default)" chosen in the preset box: the preset step.
  auto presetBox = [&] { return seen.presetEdit; };
  ASSERT_TRUE(FxPresetClickInto(program, seen.floating, presetBox)) << "the preset box does not take the keyboard";
  ASSERT_STEP(FxPresetStepTo(program, seen.presets, seen.presetEdit, VK_UP, kFxPresetDefaultName), program)
      << "Up did not reach (Default); the box shows " << testing::PrintToString(FxPresetControlText(seen.presetEdit));
  ASSERT_STEP(program.WaitUntil(FxPresetShows(program, decoded, kFxPresetDefaultMix)), program)
      << "(Default) did not bring the defaults back";
  EXPECT_EQ(NewestUndoStep(program), kFxUndoPresetStep);

  // Undone, the change is the newest step again, under its one name.
  const size_t beforeUndo = program.Notices().size();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  ASSERT_STEP(program.WaitUntil(FxPresetShows(program, decoded, kFxPresetSavedMix)), program)
      << "Undo did not take the preset back";
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeUndo), program);
  EXPECT_EQ(NewestUndoStep(program), kFxUndoChangeStep);

  FxPresetCloseUnsaved(program);
}

}  // namespace
}  // namespace journey
