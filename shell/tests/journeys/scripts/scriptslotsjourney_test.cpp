// A script run from the command line on a tone's project sets what the
// project object's and the root's newer members reach: the pixel format
// (float), the LFE channel's low-pass filter, a metadata item of the
// project, a track group made of the selected tracks as the timeline's
// Group command makes it, the render folder, and the main timeline scrolled
// to show a range after a zoom. The saved project holds the format, the
// filter, the item and the group; the script's title records what the
// timeline showed and the folder it read back. A text one run stores is the
// next run's to read, after the program has ended and started again. A
// script's help topic is named in the status bar, and a window layout it
// loads from a file that is not there is named in the layout message; a
// layout file it loads is applied to the frame: the mixer it docks is shown
// in the dock area, one without the mixer closes it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/fileio/qzsummary.h"
#include "media/metadataitems.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "model/video/videocontext.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/docking/docktypes.h"
#include "shell/layouts/windowset.h"
#include "shell/prefs/xmlprefsfile.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/trackgroupstate.h"

namespace journey {
namespace {

constexpr int kSlotsToneSeconds = 20;
constexpr int32_t kSlotsFloatPixels = 32;
constexpr int32_t kSlotsCutoff = 150, kSlotsFilterQuality = 2;
constexpr GUID kSlotsTagKey = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};

// The title the script leaves: "<visible start>;<visible length>;<raw render folder>;<group header id>".
constexpr const char* kSlotsScript =
    "var S = 10000000, P = Tavro.Project, T = Tavro.Track, saved = Tavro.Arguments;\r\n"
    "P.PixelFormat = 1;\r\n"
    "if (P.PixelFormat != 1) throw new Error('pixel format');\r\n"
    "P.LfeLowPass = 1;\r\n"
    "P.LfeCutoff = 150;\r\n"
    "P.LfeFilterQuality = 2;\r\n"
    "P.Metadata('{11223344-5566-7788-99AA-BBCCDDEEFF00}') = 'tagged by a script';\r\n"
    "var a = P.AddTrack(2), b = P.AddTrack(2);\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) T.Selected(P.TrackId(i)) = (P.TrackId(i) == a || P.TrackId(i) == b);\r\n"
    "var header = P.GroupSelectedTracks();\r\n"
    "if (P.TrackGroupCount != 1 || P.TrackGroupId(0) != header) throw new Error('group ' + header);\r\n"
    "Tavro.SetProjectFolder(1, saved.replace(/[^\\\\]*$/, '') + 'renders');\r\n"
    "Tavro.SetSelection(0, S, 0);\r\n"
    "Tavro.ZoomToSelection();\r\n"
    "Tavro.ShowRange(15 * S, S / 2, 0);\r\n"
    "P.Summary(0) = Tavro.VisibleStart + ';' + Tavro.VisibleLength + ';' + Tavro.RawProjectFolder(1) + ';' + header;\r\n"
    "if (!Tavro.SaveProjectAs(saved)) throw new Error('not saved');\r\n";

constexpr const char* kStoreScript =
    "Tavro.StoredText = 'kept: ' + Tavro.Arguments.length;\r\n"
    "Tavro.StoredFolder(1) = 'C:\\\\kept';\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";
constexpr const char* kReadStoreScript =
    "Tavro.Project.Summary(0) = Tavro.StoredText + '|' + Tavro.StoredFolder(1);\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

// The arguments name the layout file that is not there; the title records
// what loading the empty path gave.
constexpr const char* kHelpAndLayoutScript =
    "var layout = Tavro.Arguments, got = 'none';\r\n"
    "Tavro.ShowHelp(4260);\r\n"
    "try { Tavro.LoadWindowLayout(''); } catch (e) { got = e.number; }\r\n"
    "Tavro.LoadWindowLayout(layout);\r\n"
    "Tavro.Project.Summary(0) = '' + got;\r\n"
    "if (!Tavro.SaveProjectAs(layout.replace(/[^\\\\]*$/, '') + 'after layout.tav')) throw new Error('not saved');\r\n";
constexpr int32_t kSlotsInvalidArgument = static_cast<int32_t>(0x80070057);

// Two layouts from the folder in the arguments, each followed by a message
// box the journey looks at the windows under.
constexpr const char* kLayoutsScript =
    "var folder = Tavro.Arguments;\r\n"
    "Tavro.LoadWindowLayout(folder + 'mixer.TavroWindowLayout');\r\n"
    "Tavro.ShowMessage('mixer layout');\r\n"
    "Tavro.LoadWindowLayout(folder + 'bare.TavroWindowLayout');\r\n"
    "Tavro.ShowMessage('bare layout');\r\n"
    "if (!Tavro.SaveProjectAs(folder + 'after layouts.tav')) throw new Error('not saved');\r\n";
constexpr int kSlotsMixerKind = 3;
constexpr int32_t kSlotsDockHeight = 438;
constexpr wchar_t kSlotsDockWindowClass[] = L"Tavro.Class.Doc";

// The frame's docked tool window of that title, shown; null when there is none.
HWND ShownDockWindow(HWND frame, const wchar_t* title) {
  struct Search {
    const wchar_t* title;
    HWND found;
  } search{title, nullptr};
  EnumChildWindows(
      frame,
      [](HWND window, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        wchar_t cls[64] = {}, text[64] = {};
        GetClassNameW(window, cls, 64);
        GetWindowTextW(window, text, 64);
        if (lstrcmpW(cls, kSlotsDockWindowClass) == 0 && lstrcmpW(text, s->title) == 0 && IsWindowVisible(window))
          s->found = window;
        return s->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A layout file as the program writes one: the set, its version and the work area.
void WriteLayoutFile(const std::wstring& path, const WindowSet& set) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  CXMLPrefs prefs;
  ASSERT_EQ(prefs.Init(path.c_str()), S_OK);
  ASSERT_EQ(prefs.SetPrefBinary(L"WindowLayout", &set, sizeof(set)), S_OK);
  ASSERT_EQ(prefs.SetPref(L"WindowLayoutVersion", kWindowSetVersion), S_OK);
  ASSERT_EQ(prefs.SetPref(L"width", work.right - work.left), S_OK);
  ASSERT_EQ(prefs.SetPref(L"height", work.bottom - work.top), S_OK);
  ASSERT_EQ(prefs.Flush(), S_OK);
}

struct ScriptSlotsSeen {
  HRESULT opened = E_FAIL;
  int32_t pixelFormat = 0;
  int32_t filter[3] = {};
  int trackCount = 0;
  int headers = 0;
  int members = 0;
  std::wstring title;
  std::wstring tag;  // the project's metadata item of kSlotsTagKey, as text
};

ScriptSlotsSeen ReadScriptSlots(const std::wstring& path) {
  ScriptSlotsSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), &seen.pixelFormat, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) seen.filter[i] = project->outputFilterSettings[i];
  seen.trackCount = project->tracks ? project->tracks->count : 0;
  for (int i = 0; i < seen.trackCount; ++i) {
    seen.headers += TrackGroup_IsHeader(project, i) ? 1 : 0;
    seen.members += TrackGroup_IsInGroup(project, i) ? 1 : 0;
  }
  if (const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr)
    seen.title = title;
  if (const MetadataItem* item = project->metadata ? project->metadata->FindItem(kSlotsTagKey) : nullptr)
    seen.tag.assign(reinterpret_cast<const wchar_t*>(item->data), item->size / sizeof(wchar_t));
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

std::wstring SlotsField(const std::wstring& text, int index) {
  size_t from = 0;
  for (int i = 0; i < index && from != std::wstring::npos; ++i) from = text.find(L';', from) == std::wstring::npos
                                                                           ? std::wstring::npos
                                                                           : text.find(L';', from) + 1;
  if (from == std::wstring::npos) return L"";
  return text.substr(from, text.find(L';', from) - from);
}

TEST(ScriptSlotsJourney, AScriptSetsFloatPixelsTheLfeFilterAGroupAndShowsARange) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"script slots");
  const std::wstring tone = work + L"tone.wav", made = work + L"tone.tav", saved = work + L"slots.tav",
                     script = work + L"slots.js";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kSlotsToneSeconds, 440, made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSlotsScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, saved, saved));

  const ScriptSlotsSeen seen = ReadScriptSlots(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.pixelFormat, kSlotsFloatPixels);
  EXPECT_EQ(seen.filter[0], 1);
  EXPECT_EQ(seen.filter[1], kSlotsCutoff);
  EXPECT_EQ(seen.filter[2], kSlotsFilterQuality);
  EXPECT_EQ(seen.trackCount, 3) << "the tone's track and the two new ones";
  EXPECT_EQ(seen.headers, 1);
  EXPECT_EQ(seen.members, 2) << "the two selected tracks, the tone's left out";
  EXPECT_EQ(seen.tag, L"tagged by a script");

  // The zoomed view scrolled to the range, its zoom kept.
  const int64_t start = _wtoi64(SlotsField(seen.title, 0).c_str()), shown = _wtoi64(SlotsField(seen.title, 1).c_str());
  EXPECT_GT(shown, 0) << Narrow(seen.title);
  EXPECT_LT(shown, 5 * kSecond) << Narrow(seen.title);
  EXPECT_LE(start, 15 * kSecond) << Narrow(seen.title);
  EXPECT_GE(start + shown, 15 * kSecond + kSecond / 2) << Narrow(seen.title);
  EXPECT_EQ(SlotsField(seen.title, 2), work + L"renders\\") << Narrow(seen.title);
}

TEST(ScriptSlotsJourney, ATextOneRunStoresIsTheNextRunsAfterARestart) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"script stored settings");
  const std::wstring made = work + L"empty.tav", first = work + L"first.tav", second = work + L"second.tav",
                     store = work + L"store.js", read = work + L"read.js";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(store, kStoreScript));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(read, kReadStoreScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, store, first, first));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, read, second, second));
  const ScriptSlotsSeen seen = ReadScriptSlots(second);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.title, L"kept: " + std::to_wstring(first.size()) + L"|C:\\kept");
}

TEST(ScriptSlotsJourney, AScriptsHelpTopicIsInTheStatusBarAndAMissingLayoutIsNamed) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"script help and layout");
  const std::wstring empty = work + L"empty.tav", script = work + L"help.js",
                     layout = work + L"gone.TavroWindowLayout", saved = work + L"after layout.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kHelpAndLayoutScript));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(layout) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; })) << program.Failure();
  const std::wstring text = program.BoxText(box);
  EXPECT_NE(text.find(L"could not be found"), std::wstring::npos) << Narrow(text);
  EXPECT_NE(text.find(layout), std::wstring::npos) << Narrow(text);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(WindowText(bar).rfind(L"Help topic 4260", 0), 0u) << Narrow(WindowText(bar));
  EXPECT_FALSE(FileExists(saved)) << "the run went on before the box was closed";
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(saved); })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const ScriptSlotsSeen seen = ReadScriptSlots(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.title, std::to_wstring(kSlotsInvalidArgument)) << "the empty path refused";
}

TEST(ScriptSlotsJourney, AScriptsLayoutFileOpensAndClosesTheMixer) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"script layouts");
  const std::wstring empty = work + L"empty.tav", script = work + L"layouts.js", saved = work + L"after layouts.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kLayoutsScript));
  // The mixer docked in the dock area, and a layout with no tool window.
  WindowSet bare{}, mixer{};
  mixer.dockHeight = kSlotsDockHeight;
  mixer.dockAtTop = 1;
  mixer.entries[kSlotsMixerKind] =
      WindowSetEntry{CMD_VIEW_MIXER, kDockStateDocked, 0x5, DockWordB(1, 0, 0, true), 126, 320, 1, 1, 200, 300};
  ASSERT_NO_FATAL_FAILURE(WriteLayoutFile(work + L"bare.TavroWindowLayout", bare));
  ASSERT_NO_FATAL_FAILURE(WriteLayoutFile(work + L"mixer.TavroWindowLayout", mixer));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(work) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  const struct {
    const wchar_t* message;
    bool mixerShown;
  } steps[] = {{L"mixer layout", true}, {L"bare layout", false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(Narrow(step.message));
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && program.BoxText(box).find(step.message) != std::wstring::npos;
    })) << program.Failure() << " box: " << Narrow(program.BoxText(program.OpenBox()));
    EXPECT_TRUE(program.WaitUntil([&] { return (ShownDockWindow(program.Frame(), L"Mixer") != nullptr) == step.mixerShown; }));
    program.ClickBoxButton(box, IDOK);
  }
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(saved); })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
