// The two window layouts the program ships, as a user reaches them with the
// keys: View > Window Layouts > Audio Mixing (Alt+V, L, M) docks the
// Explorer, the Trimmer and the Mixer in a taller dock area and closes the
// Video Preview; Color Correction (Alt+V, L, C) docks Video FX, the Video
// Preview and the Video Scopes side by side, left to right, and closes the
// Trimmer and the Mixer. The arrangement is there again after a restart.
// Save Layout As (Alt+V, L, A) writes the arrangement under the typed name
// into the first empty slot, which loads it back (Alt+V, L, 0); Save Layout
// over a file of an older version asks first whether to go on and then
// whether to overwrite, and a No to either leaves the file as it was. A
// slot whose file is damaged or of a newer version loads nothing: a box says
// why and the windows stay as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace standard_layouts_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kDockAreaClass[] = L"Tavro.Class.DockArea";

bool IsClass(HWND window, const wchar_t* className) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return lstrcmpiW(name, className) == 0;
}

// The tool window of the title, shown or a hidden tab; null when it is closed.
HWND ToolWindow(const RunningProgram& program, const wchar_t* title) {
  return FindProgramWindowWhere(program, [title](HWND w) { return IsClass(w, kToolWindowClass) && WindowText(w) == title; });
}

bool IsDocked(HWND window) {
  for (HWND up = GetAncestor(window, GA_PARENT); up; up = GetAncestor(up, GA_PARENT)) {
    if (IsClass(up, kDockAreaClass)) return true;
  }
  return false;
}

bool ShownDocked(const RunningProgram& program, const wchar_t* title) {
  HWND w = ToolWindow(program, title);
  return w && IsWindowVisible(w) && IsDocked(w);
}

LONG LeftOnScreen(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.left;
}

LONG DockAreaHeight(const RunningProgram& program) {
  HWND area = FindProgramWindow(program, kDockAreaClass);
  RECT r{};
  if (area) GetWindowRect(area, &r);
  return r.bottom - r.top;
}

// The layout of the access key in View > Window Layouts, chosen with the keys.
void ChooseLayout(RunningProgram& program, WORD letter) {
  SetForegroundWindow(program.Frame());
  RECT client{};
  GetClientRect(program.Frame(), &client);
  program.MoveMouse(program.Frame(), POINT{client.right / 2, client.bottom / 2});
  program.PressKeys({VK_MENU, 'V'});
  ASSERT_STEP(program.WaitUntil([&] { return InMenu(program); }), program) << "the View menu did not open";
  program.PressKeys({'L'});
  program.PressKeys({letter});
  ASSERT_STEP(program.WaitUntil([&] { return !InMenu(program); }), program) << "the layout's item did not run";
}

struct Expected {
  std::vector<const wchar_t*> docked;  // shown and docked, left to right
  std::vector<const wchar_t*> closed;
};

bool Matches(const RunningProgram& program, const Expected& expected) {
  LONG previous = LONG_MIN;
  for (const wchar_t* title : expected.docked) {
    if (!ShownDocked(program, title)) return false;
    const LONG left = LeftOnScreen(ToolWindow(program, title));
    if (left <= previous) return false;
    previous = left;
  }
  for (const wchar_t* title : expected.closed) {
    if (ToolWindow(program, title)) return false;
  }
  return true;
}

std::string Describe(const RunningProgram& program, const Expected& expected) {
  std::string text;
  for (const auto* list : {&expected.docked, &expected.closed}) {
    for (const wchar_t* title : *list) {
      HWND w = ToolWindow(program, title);
      text += Narrow(title) + (w ? (IsWindowVisible(w) ? (IsDocked(w) ? " docked at " + std::to_string(LeftOnScreen(w))
                                                                     : " floating")
                                                     : " hidden")
                                 : " closed") +
              "; ";
    }
  }
  return text;
}

const Expected kAudioMixing{{L"Explorer", L"Trimmer", L"Mixer"}, {L"Video Preview", L"Video Scopes"}};
const Expected kColorCorrection{{L"Video FX", L"Video Preview", L"Video Scopes"}, {L"Trimmer", L"Mixer"}};

TEST(StandardLayoutsJourney, AudioMixingAndColorCorrectionArrangeTheWindowsAndStayAfterARestart) {
  const StoreSnapshot store;  // the layouts' arrangement is kept at the exit
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(L""), program);
    ASSERT_TRUE(ShownDocked(program, L"Video Preview")) << "the default layout shows the Video Preview";
    const LONG defaultHeight = DockAreaHeight(program);

    ChooseLayout(program, 'M');
    EXPECT_TRUE(program.WaitUntil([&] { return Matches(program, kAudioMixing); }))
        << "Audio Mixing: " << Describe(program, kAudioMixing);
    HWND media = ToolWindow(program, L"Project Media");
    EXPECT_TRUE(media && !IsWindowVisible(media)) << "Project Media is the tab behind the Explorer";
    std::printf("dock area %ld pixels high in the default layout, %ld in Audio Mixing\n", defaultHeight,
                DockAreaHeight(program));
    EXPECT_GT(DockAreaHeight(program), defaultHeight) << "Audio Mixing gives the mixer a taller dock area";

    ChooseLayout(program, 'C');
    EXPECT_TRUE(program.WaitUntil([&] { return Matches(program, kColorCorrection); }))
        << "Color Correction: " << Describe(program, kColorCorrection);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_STEP(again.Start(L"") && again.WaitForStatus(L"Idle"), again);
  EXPECT_TRUE(again.WaitUntil([&] { return Matches(again, kColorCorrection); }))
      << "after a restart: " << Describe(again, kColorCorrection);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// The layout file as the program wrote it (UTF-8 XML of named values).
std::string FileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of a named value of a layout file, empty when it has none.
std::string ValueOf(const std::string& file, const std::string& name) {
  const size_t at = file.find("Name=\"" + name + "\"");
  if (at == std::string::npos) return {};
  const size_t open = file.find('>', at);
  const size_t close = file.find('<', open);
  return open == std::string::npos || close == std::string::npos ? std::string() : file.substr(open + 1, close - open - 1);
}

void WriteFileText(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << text;
}

constexpr wchar_t kSaveAsFolderMetric[] = L"10939";  // "Last Save Layout As Dir"
constexpr wchar_t kSlot0PathMetric[] = L"10941";     // "Window Layout Path 0"
constexpr int kLayoutNameEdit = 33168;
constexpr size_t kWindowSetBytes = 1264;
constexpr size_t kScopesCommandOffset = 264 + 11 * 40;  // kind 11's entry: the Video Scopes
constexpr char kScopesCommandHex[] = "E57D0000";        // 32229, little-endian

// A version-4 layout (1,168 bytes), as an earlier version of the program saved one.
std::string OlderLayoutFile() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Prefs>\r\n  <Pref Name=\"WindowLayout\" Type=\"Binary\">" +
         std::string(2 * 1168, '0') +
         "</Pref>\r\n  <Pref Name=\"WindowLayoutVersion\" Type=\"Int32\">4</Pref>\r\n</Prefs>\r\n";
}

TEST(StandardLayoutsJourney, SaveLayoutAsFillsTheFirstEmptySlotAndAnOlderFileIsOverwrittenOnlyAfterTwoYeses) {
  const StoreSnapshot store;
  const std::wstring folder = WorkFolder(L"save layout as");
  StoreText(kSaveAsFolderMetric, folder.c_str());
  DeleteStored(kSlot0PathMetric);
  const std::wstring path = folder + L"grading.TavroWindowLayout";

  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  ChooseLayout(program, 'C');
  ASSERT_STEP(program.WaitUntil([&] { return Matches(program, kColorCorrection); }), program);

  // Save Layout As: the name typed, OK.
  program.AllowBoxes(true);  // the dialog is the window worked in
  ChooseLayout(program, 'A');
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.FindOwnWindow(L"Save Layout As")) != nullptr; }), program);
  HWND name = FindControl(dialog, kLayoutNameEdit);
  ASSERT_NE(name, nullptr);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"grading"));
  HWND ok = FindControl(dialog, IDOK);
  ASSERT_NE(ok, nullptr);
  RECT okRect{};
  GetClientRect(ok, &okRect);
  program.Click(ok, POINT{okRect.right / 2, okRect.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog) && FileExists(path); }), program) << "no file written";
  program.AllowBoxes(false);
  EXPECT_EQ(StoredText(kSlot0PathMetric), path) << "the first empty slot did not take the layout";
  std::string file = FileText(path);
  EXPECT_EQ(ValueOf(file, "WindowLayoutVersion"), "6");
  const std::string record = ValueOf(file, "WindowLayout");
  ASSERT_EQ(record.size(), 2 * kWindowSetBytes);
  EXPECT_EQ(record.substr(2 * kScopesCommandOffset, 8), kScopesCommandHex) << "the saved set has no Video Scopes";
  EXPECT_FALSE(ValueOf(file, "width").empty() || ValueOf(file, "height").empty()) << "no work area kept";

  // The default layout closes the scopes; slot 0 brings them back.
  ChooseLayout(program, 'D');
  ASSERT_STEP(program.WaitUntil([&] { return !ToolWindow(program, L"Video Scopes"); }), program);
  ChooseLayout(program, '0');
  EXPECT_TRUE(program.WaitUntil([&] { return Matches(program, kColorCorrection); }))
      << "slot 0: " << Describe(program, kColorCorrection);

  // Save Layout over an older file: No to the first question, then Yes and
  // No, leave it; Yes to both writes this version's.
  const std::string older = OlderLayoutFile();
  struct Round {
    int older, overwrite;  // the answers, 0 for a question that must not come
    bool written;
  };
  for (const Round& round : {Round{IDNO, 0, false}, Round{IDYES, IDNO, false}, Round{IDYES, IDYES, true}}) {
    WriteFileText(path, older);
    std::vector<std::wstring> asked;
    program.AnswerBoxes([&](const std::wstring& text) {
      asked.push_back(text);
      if (text.find(L"older") != std::wstring::npos) return round.older;
      if (text.find(L"existing window layout") != std::wstring::npos) return round.overwrite;
      return 0;
    });
    const size_t questions = round.overwrite ? 2 : 1;
    ChooseLayout(program, 'S');
    EXPECT_TRUE(program.WaitUntil([&] {
      return asked.size() == questions && !program.OpenBox() && (FileText(path) != older) == round.written;
    })) << "answers " << round.older << ", " << round.overwrite << ": " << asked.size() << " questions; "
        << program.Failure();
    program.AnswerBoxes(nullptr);
    file = FileText(path);
    EXPECT_EQ(ValueOf(file, "WindowLayoutVersion"), round.written ? "6" : "4");
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A layout file of the version and record size given.
std::string LayoutFileOf(int version, size_t bytes) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Prefs>\r\n  <Pref Name=\"WindowLayout\" Type=\"Binary\">" +
         std::string(2 * bytes, '0') + "</Pref>\r\n  <Pref Name=\"WindowLayoutVersion\" Type=\"Int32\">" +
         std::to_string(version) + "</Pref>\r\n</Prefs>\r\n";
}

TEST(StandardLayoutsJourney, ASlotWhoseFileCannotBeUsedShowsWhyAndChangesNoWindow) {
  const StoreSnapshot store;
  const std::wstring folder = WorkFolder(L"unusable layout");
  const std::wstring path = folder + L"unusable.TavroWindowLayout";
  constexpr wchar_t kSlot2PathMetric[] = L"10943";  // "Window Layout Path 2"
  StoreText(kSlot2PathMetric, path.c_str());
  struct Case {
    const char* what;
    std::string file;
    const wchar_t* says;  // a part of the box's text, or null for the kernel's words for the code
  };
  const Case cases[] = {
      {"version 3 of another size", LayoutFileOf(3, 1000), nullptr},
      {"a newer version", LayoutFileOf(7, kWindowSetBytes), L"newer version"},
  };
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  ChooseLayout(program, 'C');
  ASSERT_STEP(program.WaitUntil([&] { return Matches(program, kColorCorrection); }), program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(path, c.file);
    program.AllowBoxes(true);
    ChooseLayout(program, '2');
    HWND box = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program) << "no box";
    const std::wstring text = program.BoxText(box);
    std::printf("%s: %s\n", c.what, Narrow(text).c_str());
    if (c.says) EXPECT_NE(text.find(c.says), std::wstring::npos) << Narrow(text);
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
    program.AllowBoxes(false);
    EXPECT_TRUE(Matches(program, kColorCorrection)) << Describe(program, kColorCorrection);
    EXPECT_EQ(FileText(path), c.file) << "the file was changed";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace standard_layouts_journey
}  // namespace journey
