// Edit lists end to end: a CMX list given on the command line is imported
// into the current project (its events where the list's times put them, one
// Ctrl+Z takes the whole import away), a list with a line that does not
// parse shows that line in the error box, a long list can be stopped while
// it is read and while its events are made (the project stays as it was),
// and File > Save As with the EDL type writes the timeline as an EDL table
// that matches the project.
#include <windows.h>

#include <dlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()


std::string Ansi(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

void WriteText(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
}

// The notice of an audio proxy being built comes with the first program that
// adds the shared clip's compressed sound while no proxy of it is there yet:
// which journey that is depends on the order they run in. It is answered as
// it comes.
int AnswerTheProxyNotice(const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; }

// No box is left open: a proxy notice among them is answered.
bool NoBoxLeftOnceTheProxyNoticeIsAnswered(RunningProgram& program) {
  HWND notice = program.OpenBox();
  if (notice && AnswerTheProxyNotice(program.BoxText(notice)) == IDOK) program.ClickBoxButton(notice, IDOK);
  return program.OpenBox() == nullptr;
}

std::string EdlJourneysReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ULONGLONG WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Ctrl+S until the file is written again, then what it holds.
ProjectSeen SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  constexpr int kTries = 10;
  constexpr DWORD kTryMs = 3000;
  const ULONGLONG before = WriteTime(saved);
  for (int i = 0; i < kTries && WriteTime(saved) == before; ++i) {
    program.PressKeys({VK_CONTROL, 'S'});
    program.WaitUntil([&] { return WriteTime(saved) != before; }, kTryMs);
  }
  ProjectSeen seen;
  program.WaitUntil([&] {
    seen = ReadProject(saved);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  return seen;
}

// A time code of frames at 30 a second.
std::string Tc(int frames) {
  char text[16];
  snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", frames / 108000, frames / 1800 % 60, frames / 30 % 60, frames % 30);
  return text;
}

std::string CmxLine(int number, const char* reel, const char* channel, int sourceIn, int sourceOut, int recordIn,
                    int recordOut) {
  char head[64];
  snprintf(head, sizeof head, "%03d  %-6s %-5s C        ", number, reel, channel);
  return head + Tc(sourceIn) + " " + Tc(sourceOut) + " " + Tc(recordIn) + " " + Tc(recordOut) + "\r\n";
}

constexpr int kHour = 108000;  // frames
// The time of a frame count at 30 frames a second.
int64_t Frames(int64_t n) { return n * kSecond / 30; }

const EventSeen* Find(const ProjectSeen& seen, int type, const std::wstring& path) {
  for (const EventSeen& e : seen.events)
    if (e.trackType == type && _wcsicmp(e.mediaPath.c_str(), path.c_str()) == 0) return &e;
  return nullptr;
}

std::string EdlJourneysDescribe(const ProjectSeen& seen) {
  std::string text = "read " + std::to_string(seen.opened) + ", events:";
  for (const EventSeen& e : seen.events)
    text += " " + Narrow(e.mediaPath) + (e.trackType == QZTRACK_AUDIO ? " (audio " : " (video ") +
            std::to_string(e.start) + "+" + std::to_string(e.length) + ")";
  return text;
}

class EdlJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  }
};

// A list naming its clips in comment lines: the clip's video and audio from
// the first edit, the tone after it on the same audio track, from half a
// second into the tone.
TEST_F(EdlJourney, ACmxListFromTheCommandLineBecomesTheTimelineAndOneUndoTakesItAway) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlOpen");
  const std::wstring clip = MediaFolder() + L"clip.mp4";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring list = work + L"cuts.edl";
  const std::wstring saved = work + L"imported.tav";
  std::string text = "TITLE: JOURNEY CUTS\r\nFCM: NON-DROP FRAME\r\n\r\n";
  text += CmxLine(1, "R1", "B", 0, 30, kHour, kHour + 30);
  text += "* FROM CLIP NAME:  " + Ansi(clip) + "\r\n";
  text += CmxLine(2, "R2", "A", 15, 45, kHour + 30, kHour + 60);
  text += "* FROM CLIP NAME:  " + Ansi(tone) + "\r\n";
  WriteText(list, text);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.Start(Quoted(list) + L" -SAVEAS:" + Quoted(saved))) << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  ASSERT_EQ(seen.events.size(), 3u) << EdlJourneysDescribe(seen);
  const EventSeen* video = Find(seen, QZTRACK_VIDEO, clip);
  const EventSeen* clipAudio = Find(seen, QZTRACK_AUDIO, clip);
  const EventSeen* toneAudio = Find(seen, QZTRACK_AUDIO, tone);
  ASSERT_TRUE(video && clipAudio && toneAudio) << EdlJourneysDescribe(seen);
  EXPECT_EQ(video->start, 0);
  EXPECT_EQ(video->length, Frames(30));
  EXPECT_EQ(clipAudio->start, 0);
  EXPECT_EQ(clipAudio->length, Frames(30));
  EXPECT_EQ(toneAudio->start, Frames(30));
  EXPECT_EQ(toneAudio->length, Frames(30));

  // One Ctrl+Z removes the whole import.
  program.PressKeys({VK_CONTROL, 'Z'});
  seen = SaveAndRead(program, saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  EXPECT_TRUE(seen.events.empty()) << EdlJourneysDescribe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST_F(EdlJourney, ALineThatDoesNotParseIsNamedInTheErrorBox) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlBadLine");
  const std::wstring list = work + L"controller.edl";
  // A wide controller list (its column header line) whose third edit line lacks its times.
  std::string text = "TITLE: CONTROLLER\r\n";
  text += "EDT   REL   MODE  TYP P S  T     P-VTR IN    P-VTR OUT   R-VTR IN    R-VTR OUT\r\n";
  text += "1 R1 V C 00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00\r\n";
  text += "2 R2 V C 00:00:00:00 00:00:01:00 01:00:01:00 01:00:02:00\r\n";
  text += "3 R3 V C 00:00:00:00\r\n";
  WriteText(list, text);
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(list))) << program.Failure();
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"cannot be parsed") != std::wstring::npos;
  })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
  EXPECT_NE(program.BoxText(box).find(L"#5"), std::wstring::npos) << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  // Then the reels the kept rows name are looked for: the user leaves them all offline.
  HWND missing = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLeaveAll)) != nullptr; }))
      << program.Failure();
  EXPECT_EQ(WindowText(GetDlgItem(missing, kMissingPath)), L"R1");
  HWND leaveAll = GetDlgItem(missing, kMissingLeaveAll);
  RECT r{};
  GetClientRect(leaveAll, &r);
  program.Click(leaveAll, POINT{r.right / 4, r.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return IsDlgButtonChecked(missing, kMissingLeaveAll) == BST_CHECKED; }));
  program.ClickBoxButton(missing, IDOK);
  EXPECT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  // The rows before the bad line stayed: closing asks to save them, and the user does not.
  PostMessageW(program.Frame(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"Save changes") != std::wstring::npos;
  })) << program.Failure();
  program.ClickBoxButton(box, IDNO);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

// The first control of the window or its descendants with the id, or null.
bool ChooseType(HWND dialog, const std::wstring& part) {
  HWND combo = FindControl(dialog, cmb1);
  const LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
  for (int i = 0; i < count; ++i) {
    if (ComboItem(combo, i).find(part) == std::wstring::npos) continue;
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    return true;
  }
  return false;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ';' && !quoted) fields.push_back(field), field.clear();
    else field += c;
  }
  fields.push_back(field);
  for (std::string& f : fields) f.erase(0, f.find_first_not_of(' '));
  return fields;
}

// A "%.4f" millisecond field as 100-ns units, exactly.
int64_t Units(const std::string& field) {
  const size_t dot = field.find('.');
  if (dot == std::string::npos || field.size() - dot != 5) return -1;
  return std::stoll(field.substr(0, dot) + field.substr(dot + 1));
}

TEST_F(EdlJourney, SaveAsWithTheEdlTypeWritesTheTimelineAsATable) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlSaveAs");
  const std::wstring clip = MediaFolder() + L"clip.mp4";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring project = work + L"two clips.tav";
  const std::wstring table = work + L"exported.txt";
  {
    RunningProgram maker;
    maker.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" " + Quoted(tone) + L" -SAVEAS:" + Quoted(project) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const ProjectSeen seen = ReadProject(project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  ASSERT_GE(seen.events.size(), 3u) << EdlJourneysDescribe(seen);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_SAVE_AS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Save Project As" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure() << " open: " << (dialog ? Narrow(WindowText(dialog)) : "none");
  // The name field: a combo box in the explorer-style dialog, an edit in older layouts.
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  HWND copyBox = FindControl(dialog, 1426);
  HWND embedBox = FindControl(dialog, 3750);
  ASSERT_NE(copyBox, nullptr) << "the copy-media box";
  ASSERT_NE(embedBox, nullptr) << "the embed box";
  EXPECT_TRUE(IsWindowEnabled(copyBox)) << "enabled for the project type";
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"exported.tav"));
  ASSERT_TRUE(ChooseType(dialog, L"EDL"));
  // The typed name takes the type's extension and the box is off for tables.
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(name) == L"exported.txt"; }, 5000)) << Narrow(WindowText(name));
  EXPECT_FALSE(IsWindowEnabled(copyBox));
  EXPECT_FALSE(IsWindowEnabled(embedBox)) << "both boxes are off for tables";
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(table.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  std::string text;
  ASSERT_TRUE(program.WaitUntil([&] {
    text = EdlJourneysReadText(table);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    return lines == seen.events.size() + 1 && program.OpenBox() == nullptr;
  })) << program.Failure() << " " << text;

  // The table against the project: the quoted header, then one row of 30 fields per event, times exact.
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  const std::vector<std::string> header = Fields(lines[0]);
  ASSERT_EQ(header.size(), 30u);
  EXPECT_EQ(lines[0].substr(0, 13), "\"ID\";\"Track\";");
  EXPECT_EQ(header[11], "FileName");
  EXPECT_EQ(header[29], "Channels");
  size_t matched = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = Fields(lines[i]);
    ASSERT_EQ(row.size(), 30u) << lines[i];
    const int type = row[10] == "AUDIO" ? QZTRACK_AUDIO : row[10] == "VIDEO" ? QZTRACK_VIDEO : 0;
    for (const EventSeen& e : seen.events) {
      if (e.trackType == type && _stricmp(Ansi(e.mediaPath).c_str(), row[11].c_str()) == 0 && Units(row[2]) == e.start &&
          Units(row[3]) == e.length)
        ++matched;
    }
  }
  EXPECT_EQ(matched, seen.events.size()) << text << EdlJourneysDescribe(seen);
  // The project keeps its own file: Save As to a table is an export.
  EXPECT_NE(WindowText(program.Frame()).find(L"two clips"), std::wstring::npos) << Narrow(WindowText(program.Frame()));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}


// Save As EDL over a table another program holds open: the user says yes to
// replacing it, the export cannot write and one error box names the file;
// the file stays as it was.
TEST_F(EdlJourney, ExportingOverATableHeldOpenShowsOneErrorBoxAndKeepsTheFile) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlHeldOpen");
  const std::wstring project = work + L"tone.tav";
  const std::wstring table = work + L"locked.txt";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"tone.wav") + L" -SAVEAS:" + Quoted(project) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const std::string before = "a table that must stay";
  WriteText(table, before);
  HANDLE held = CreateFileW(table.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_SAVE_AS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Save Project As" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure();
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  ASSERT_TRUE(ChooseType(dialog, L"EDL"));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(table.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && box != dialog && program.BoxText(box).find(L"already exists") != std::wstring::npos;
  })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
  program.ClickBoxButton(box, IDYES);
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && box != dialog && program.BoxText(box).find(L"locked.txt") != std::wstring::npos;
  })) << program.Failure() << " box: " << (box ? Narrow(program.BoxText(box)) : std::string("none"));
  const size_t from = program.Notices().size();
  program.ClickBoxButton(box, IDOK);
  // The job ends once its one box is answered: no second box in its place.
  HWND second = nullptr;
  EXPECT_TRUE(program.WaitUntil([&] {
    second = program.OpenBox();
    return (second && second != box) || program.HeardStatus(L"Idle", from);
  })) << program.Failure();
  EXPECT_TRUE(second == nullptr || second == box) << "a second box: " << Narrow(program.BoxText(second));
  if (second && second != box) program.ClickBoxButton(second, IDOK);
  program.AllowBoxes(false);
  CloseHandle(held);
  EXPECT_EQ(EdlJourneysReadText(table), before);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// File > Open with an EDL table: the chosen table is imported into the
// project open then (a saved one, which Ctrl+S saves in place).
// A saved empty project made by the program.
void MakeEmptyProject(const std::wstring& project) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

std::string TableHeader() {
  return "\"ID\";\"Track\";\"StartTime\";\"Length\";\"PlayRate\";\"Locked\";\"Normalized\";\"StretchMethod\";"
         "\"Looped\";\"OnRuler\";\"MediaType\";\"FileName\";\"Stream\";\"StreamStart\";\"StreamLength\";"
         "\"FadeTimeIn\";\"FadeTimeOut\";\"SustainGain\";\"CurveIn\";\"GainIn\";\"CurveOut\";\"GainOut\";"
         "\"Layer\";\"Color\";\"CurveInR\";\"CurveOutR\";\"PlayPitch\";\"LockPitch\";\"FirstChannel\";"
         "\"Channels\"\r\n";
}

// One row of the table: times as its millisecond fields.
std::string TableRow(int id, const char* type, const std::wstring& path, const char* start, const char* length,
                     const char* streamStart) {
  return std::to_string(id) + "; 0; " + start + "; " + length + "; 1.000000; FALSE; FALSE; 0; FALSE; FALSE; " + type +
         "; \"" + Ansi(path) + "\"; 0; " + streamStart + "; " + length +
         "; 0.0000; 0.0000; 1.000000; 0; 0.000000; 0; 0.000000; 0; -1; 0; 0; 0.000000; FALSE; 0; 2\r\n";
}

TEST_F(EdlJourney, FileOpenImportsATableIntoTheCurrentProject) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlFileOpen");
  const std::wstring project = work + L"current.tav";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring table = work + L"table.txt";
  ASSERT_EQ(table.find(L"\\\\"), std::wstring::npos) << "the dialog takes the path as it stands";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(project));
  WriteText(table, TableHeader() + TableRow(1, "AUDIO", tone, "500.0000", "1250.0000", "250.0000"));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, table));
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  const EventSeen* event = Find(seen, QZTRACK_AUDIO, tone);
  ASSERT_NE(event, nullptr) << EdlJourneysDescribe(seen);
  EXPECT_EQ(event->start, kSecond / 2);
  EXPECT_EQ(event->length, kSecond * 5 / 4);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A long table opened into the current project: the status bar shows the
// import's progress with its Cancel button, and a click on it while the
// rows are read leaves the project as it was (it closes without the save
// question) and writes no project.
TEST_F(EdlJourney, CancellingALongImportFromTheStatusBarLeavesTheProjectAsItWas) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  constexpr int kRows = 200000;
  const std::wstring work = WorkFolder(L"EdlCancel");
  const std::wstring project = work + L"current.tav";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring table = work + L"long.txt";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(project));
  {
    std::string text = TableHeader();
    const std::string row = TableRow(1, "AUDIO", tone, "500.0000", "1250.0000", "250.0000");
    text.reserve(text.size() + row.size() * kRows);
    for (int i = 0; i < kRows; ++i) text += row;
    WriteText(table, text);
  }
  const ULONGLONG saved = WriteTime(project);
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "the Cancel button");
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    HWND bar = program.FindChild(L"QzStatusBar");
    ASSERT_NE(bar, nullptr);
    HWND cancel = GetDlgItem(bar, IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    program.AllowBoxes(true);
    ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, table));
    ASSERT_TRUE(program.WaitUntil([&] { return IsWindowVisible(cancel) != FALSE; })) << program.Failure();
    if (escape) {
      // Typed while the program is busy (PressKeys would wait for it to be done).
      SetForegroundWindow(program.Frame());
      program.PressKeysHere({VK_ESCAPE});
    } else {
      RECT r{};
      GetClientRect(cancel, &r);
      program.Click(cancel, POINT{r.right / 2, r.bottom / 2});
    }
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(cancel); })) << program.Failure();
    EXPECT_EQ(program.OpenBox(), nullptr) << "a cancel is no failure";
    program.AllowBoxes(false);
    // Nothing changed: the project closes without the save question (the
    // exit code says the last job was cancelled).
    EXPECT_EQ(program.Close(), 1u) << program.Failure();
    EXPECT_EQ(WriteTime(project), saved);
  }
  const ProjectSeen seen = ReadProject(project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  EXPECT_TRUE(seen.events.empty()) << EdlJourneysDescribe(seen);
  DeleteFileW(table.c_str());
}

// The status bar's done bar's position, or -1 when the frame did not answer
// within a step of the mouse.
constexpr UINT kEdlJourneyDoneBarGetPos = 1546;
int DoneBarPosition(HWND bar) {
  HWND done = FindWindowExW(bar, nullptr, L"QzKrn_DoneBar_Class", nullptr);
  DWORD_PTR position = 0;
  if (!done || !SendMessageTimeoutW(done, kEdlJourneyDoneBarGetPos, 0, 0, SMTO_ABORTIFHUNG, kInputStepMs, &position))
    return -1;
  return static_cast<int>(position);
}

// A long table whose rows are read: while its events are made the done bar
// starts again from nothing and keeps up, the frame answers between the
// batches, and Escape then stops the import and takes back what it had made
// (the project closes without the save question and is not written).
TEST_F(EdlJourney, StoppingALongImportWhileItsEventsAreMadeLeavesTheProjectAsItWas) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  constexpr int kRows = 200000;
  const std::wstring work = WorkFolder(L"EdlStopWhileMade");
  const std::wstring project = work + L"current.tav";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring table = work + L"long.txt";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(project));
  {
    std::string text = TableHeader();
    const std::string row = TableRow(1, "AUDIO", tone, "500.0000", "1250.0000", "250.0000");
    text.reserve(text.size() + row.size() * kRows);
    for (int i = 0; i < kRows; ++i) text += row;
    WriteText(table, text);
  }
  const ULONGLONG saved = WriteTime(project);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND cancel = GetDlgItem(bar, IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, table));
  // The read's share rises; when the rows are made the bar starts again lower.
  int most = 0, now = 0;
  ASSERT_TRUE(program.WaitUntil([&] {
    now = DoneBarPosition(bar);
    most = std::max(most, now);
    return most > 0 && now >= 0 && now < most;
  })) << "the done bar did not start again for the events (highest " << most << ", last " << now << "); "
      << program.Failure();
  SetForegroundWindow(program.Frame());
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(cancel); })) << program.Failure();
  EXPECT_EQ(program.OpenBox(), nullptr) << "a stop is no failure";
  program.AllowBoxes(false);
  // Nothing changed: the project closes without the save question (the exit
  // code tells the job's read, which ended well before the stop: 0 or 1).
  EXPECT_LE(program.Close(), 1u) << program.Failure();
  EXPECT_EQ(WriteTime(project), saved);
  const ProjectSeen seen = ReadProject(project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  EXPECT_TRUE(seen.events.empty()) << EdlJourneysDescribe(seen);
  DeleteFileW(table.c_str());
}

// The Save As dialog's types set its two boxes: the Edit Protocol AAF type
// enables only the embed box, the legacy AAF type neither, the project type
// only the copy box. A project path of 252 characters without its extension
// is refused: nothing is written under either name and the project keeps its
// own file.
TEST_F(EdlJourney, SaveAsTypesSetTheBoxesAndALongProjectPathIsRefused) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlSaveAsTypes");
  const std::wstring project = work + L"kept.tav";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(project));
  std::wstring longPath = work;
  while (longPath.size() < 252) longPath += L'x';
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_SAVE_AS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Save Project As" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << program.Failure();
  HWND copyBox = FindControl(dialog, 1426);
  HWND embedBox = FindControl(dialog, 3750);
  ASSERT_TRUE(copyBox && embedBox);
  struct TypeBoxes {
    const wchar_t* type;
    bool copy, embed;
  };
  const TypeBoxes cases[] = {{L"Edit Protocol", false, true}, {L"Legacy", false, false}, {L"(*.tav)", true, false}};
  for (const TypeBoxes& c : cases) {
    SCOPED_TRACE(Narrow(c.type));
    ASSERT_TRUE(ChooseType(dialog, c.type));
    EXPECT_TRUE(program.WaitUntil([&] {
      return (IsWindowEnabled(copyBox) != FALSE) == c.copy && (IsWindowEnabled(embedBox) != FALSE) == c.embed;
    }, 5000)) << "copy " << IsWindowEnabled(copyBox) << ", embed " << IsWindowEnabled(embedBox);
  }
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longPath.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  // The dialog closes and a box tells of the refusal.
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return !IsWindow(dialog) && box != nullptr;
  })) << program.Failure();
  const std::wstring told = program.BoxText(box);
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  EXPECT_NE(told.find(L"The name or path is empty, too long or not valid."), std::wstring::npos) << Narrow(told);
  program.AllowBoxes(false);
  EXPECT_FALSE(FileExists(longPath));
  EXPECT_FALSE(FileExists(longPath + L".tav"));
  EXPECT_NE(WindowText(program.Frame()).find(L"kept"), std::wstring::npos) << Narrow(WindowText(program.Frame()));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Two audio and two video tracks (audio first, then by turns) of 200 events
// of the journey clip with fades, rates, loops, curves, colours and channel
// choices, written into the saved project at `path`; what failed, or empty.
std::string WriteRichTimeline(const std::wstring& path, const std::wstring& clip) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return "the project does not open";
  std::string failed;
  const tQZLIST* before = Project_GetTrackList(project);
  if (before && before->count != 0) failed = std::to_string(before->count) + " tracks in the empty project";
  const int types[4] = {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_VIDEO};
  QZTRACK* tracks[4] = {};
  for (int i = 0; failed.empty() && i < 4; ++i)
    if (FAILED(Project_AddTrack(&tracks[i], project, types[i], -1, nullptr, FALSE))) failed = "a track is not added";
  QZMEDIA* media = nullptr;
  int added = 0;
  if (failed.empty() && (FAILED(project->mediaList.FindOrCreate(clip.c_str(), nullptr, &media, MEDIALIST_KEEPFAILED, &added, 0)) || !media))
    failed = "the clip does not open";
  std::mt19937 random(5);
  for (int i = 0; failed.empty() && i < 200; ++i) {
    QZTRACK* track = tracks[i % 4];
    const int64_t start = static_cast<int64_t>(i / 4) * 7 * kSecond + random() % 1000000;
    const int64_t length = kSecond + random() % 30000000;
    QZEVENT* e = nullptr;
    HRESULT hr = Track_AddEvent(&e, project, track, start, length);
    if (hr != S_OK || !e) {
      failed = "event " + std::to_string(i) + " is not added: " + std::to_string(hr);
      break;
    }
    QZTAKE pattern{};
    pattern.offset = random() % 15000000;
    pattern.length = length;
    pattern.firstChannel = static_cast<uint16_t>(random() % 2);
    pattern.channelCount = static_cast<uint16_t>(2 - pattern.firstChannel);
    hr = Event_AddTake(project, e, media, &pattern, TRUE, TRUE);
    if (hr != S_OK || !e->activeTake) {
      failed = "take " + std::to_string(i) + " is not added: " + std::to_string(hr);
      break;
    }
    e->rate = 0.5 + (random() % 4) * 0.25;
    e->fade.fadeIn = random() % 5000000;
    e->fade.fadeOut = random() % 5000000;
    e->fade.gain = 0.25f * static_cast<float>(random() % 5);
    e->fade.curves[0] = 1 + static_cast<int>(random() % 4);
    e->fade.curves[1] = track->type == QZTRACK_AUDIO ? -2 : 3;
    e->fade.curves[2] = 2;
    e->fade.curves[3] = 4;
    e->persistedWord = static_cast<int32_t>(random() % 8);
    uint32_t flags = e->flags & ~(QZEVENT_F_LOOP | QZEVENT_F_LOCKED | QZEVENT_F_NORMALIZE);
    if (random() % 2) flags |= QZEVENT_F_LOOP;
    if (random() % 3 == 0) flags |= QZEVENT_F_NORMALIZE;
    if (random() % 7 == 0) flags |= QZEVENT_F_LOCKED;
    e->flags = flags;
    if (track->type == QZTRACK_AUDIO) e->audio.pitch = static_cast<double>(static_cast<int>(random() % 25) - 12);
  }
  if (media) project->mediaList.Release(media);
  if (failed.empty() && Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) != S_OK)
    failed = "the project is not saved";
  Project_Destroy(project, TRUE, FALSE);
  return failed;
}

std::vector<QZTRACK*> TracksOf(QZPROJECT* project) {
  std::vector<QZTRACK*> tracks;
  const tQZLIST* list = Project_GetTrackList(project);
  for (int i = 0; list && i < list->count; ++i) tracks.push_back(*QzList_Item<QZTRACK*>(list, i));
  return tracks;
}

std::vector<QZEVENT*> EventsOf(const QZTRACK* track) {
  std::vector<QZEVENT*> events;
  for (int i = 0; track->events && i < track->events->count; ++i) events.push_back(*QzList_Item<QZEVENT*>(track->events, i));
  return events;
}

// What differs between the timeline written and the one the table gave back
// (empty when they agree as the table keeps them: times to one 100-ns unit).
std::string TimelinesDiffer(QZPROJECT* a, QZPROJECT* b) {
  const std::vector<QZTRACK*> ta = TracksOf(a), tb = TracksOf(b);
  if (ta.size() != tb.size()) return std::to_string(tb.size()) + " tracks for " + std::to_string(ta.size());
  std::string out;
  auto differ = [&](size_t track, size_t event, const char* what) {
    if (out.size() < 2000) out += "track " + std::to_string(track) + " event " + std::to_string(event) + ": " + what + "\n";
  };
  for (size_t i = 0; i < ta.size(); ++i) {
    if (ta[i]->type != tb[i]->type) return "track " + std::to_string(i) + " is of another type";
    const std::vector<QZEVENT*> ea = EventsOf(ta[i]), eb = EventsOf(tb[i]);
    if (ea.size() != eb.size()) return "track " + std::to_string(i) + ": " + std::to_string(eb.size()) + " events";
    for (size_t k = 0; k < ea.size(); ++k) {
      const QZEVENT *x = ea[k], *y = eb[k];
      if (!x->activeTake || !y->activeTake) { differ(i, k, "no take"); continue; }
      if (std::llabs(x->start - y->start) > 1) differ(i, k, "start");
      if (std::llabs(x->length - y->length) > 1) differ(i, k, "length");
      if (std::llabs(x->activeTake->offset - y->activeTake->offset) > 1) differ(i, k, "offset");
      if (std::llabs(x->fade.fadeIn - y->fade.fadeIn) > 1 || std::llabs(x->fade.fadeOut - y->fade.fadeOut) > 1)
        differ(i, k, "fades");
      if (x->rate != y->rate) differ(i, k, "rate");
      if (x->fade.gain != y->fade.gain) differ(i, k, "sustain gain");
      for (int c = 0; c < 4; ++c)
        if (x->fade.curves[c] != y->fade.curves[c]) differ(i, k, "curve");
      const uint32_t kept = QZEVENT_F_LOOP | QZEVENT_F_LOCKED | QZEVENT_F_NORMALIZE;
      if ((x->flags & kept) != (y->flags & kept)) differ(i, k, "flags");
      // The on-ruler flag is the track's, whatever the row said.
      if (((y->flags & QZEVENT_F_EXTENTS) != 0) != ((tb[i]->flags & QZTRACK_F_EVENT_EXTENTS) != 0)) differ(i, k, "on ruler");
      if (x->persistedWord != y->persistedWord) differ(i, k, "colour");
      if (ta[i]->type == QZTRACK_AUDIO) {
        if (x->audio.pitch != y->audio.pitch) differ(i, k, "pitch");
        if (x->activeTake->firstChannel != y->activeTake->firstChannel ||
            x->activeTake->channelCount != y->activeTake->channelCount)
          differ(i, k, "channels");
      }
      wchar_t pa[MAX_PATH], pb[MAX_PATH];
      x->activeTake->media->GetName(pa, MAX_PATH, kMediaNameFull);
      y->activeTake->media->GetName(pb, MAX_PATH, kMediaNameFull);
      if (_wcsicmp(pa, pb) != 0) differ(i, k, "media");
    }
  }
  return out;
}

// The peer's expected values of the written timeline: the code page, then per
// event in track order its start, length, take offset and length and fades
// in 100-ns units and its file (spaces as "|").
bool WriteExpected(QZPROJECT* project, const std::wstring& path) {
  std::string text = std::to_string(GetACP()) + "\n";
  for (QZTRACK* track : TracksOf(project)) {
    for (QZEVENT* e : EventsOf(track)) {
      const QZTAKE* take = e->activeTake;
      if (!take) continue;
      wchar_t name[MAX_PATH];
      take->media->GetName(name, MAX_PATH, kMediaNameFull);
      std::string file = Ansi(name);
      for (char& c : file)
        if (c == ' ') c = '|';
      text += std::to_string(e->start) + " " + std::to_string(e->length) + " " + std::to_string(take->offset) + " " +
              std::to_string(take->length) + " " + std::to_string(e->fade.fadeIn) + " " + std::to_string(e->fade.fadeOut) +
              " " + file + "\n";
    }
  }
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
  return out.good();
}

// A timeline of 200 events on two audio and two video tracks, Save As with
// the EDL type, then the table opened on an empty project: the tracks come
// back in their order and every event as the table keeps it; Python's csv
// module reads the table the program wrote as the model's values.
TEST_F(EdlJourney, ATimelineSavedAsATableComesBackOnAnEmptyProject) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlRoundTrip");
  const std::wstring project = work + L"rich.tav";
  const std::wstring empty = work + L"empty.tav";
  const std::wstring table = work + L"table.txt";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(project));
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(empty));
  ASSERT_EQ(WriteRichTimeline(project, MediaFolder() + L"clip.mp4"), "");
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_SAVE_AS, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      dialog = program.OpenBox();
      return dialog && WindowText(dialog) == L"Save Project As" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
    })) << program.Failure();
    HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
    ASSERT_TRUE(ChooseType(dialog, L"EDL"));
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(table.c_str()));
    program.ClickBoxButton(dialog, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] {
      const std::string text = EdlJourneysReadText(table);
      return std::count(text.begin(), text.end(), '\n') == 201 && program.OpenBox() == nullptr;
    })) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  QZPROJECT* written = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(project.c_str(), &written, FALSE)) && written);
  ASSERT_TRUE(WriteExpected(written, work + L"expected.txt"));
  EXPECT_EQ(RunHostProgram("python3", {TAVRO_EDL_TABLE_PEER, UnixPath(work)}, work), 0u)
      << "Python's csv module reads other values than the model's";

  {
    RunningProgram program;
    // The table's clip joins the project: its proxy may be built now.
    program.AnswerBoxes(&AnswerTheProxyNotice);
    ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
    program.AllowBoxes(true);
    ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, table));
    ASSERT_TRUE(program.WaitUntil([&] { return NoBoxLeftOnceTheProxyNoticeIsAnswered(program); })) << program.Failure();
    program.AllowBoxes(false);
    const ProjectSeen seen = SaveAndRead(program, empty);
    ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
    EXPECT_EQ(seen.events.size(), 200u);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  QZPROJECT* back = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(empty.c_str(), &back, FALSE)) && back);
  EXPECT_EQ(TimelinesDiffer(written, back), "");
  Project_Destroy(back, TRUE, FALSE);
  Project_Destroy(written, TRUE, FALSE);
}

// The table's lines (each ended by CR LF) against the project: the quoted
// header of 30 names, then one row of 30 fields for each event at its time
// and length to the 100 ns. Empty when they agree, else what differs.
std::string TableAgainstProject(const std::string& text, const ProjectSeen& seen) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return "a line without CR LF: " + text.substr(at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  if (lines.empty() || Fields(lines[0]).size() != 30 || lines[0].substr(0, 13) != "\"ID\";\"Track\";")
    return "not the table's header: " + (lines.empty() ? std::string() : lines[0]);
  if (lines.size() != seen.events.size() + 1) return std::to_string(lines.size() - 1) + " rows";
  size_t matched = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = Fields(lines[i]);
    if (row.size() != 30) return "a row of " + std::to_string(row.size()) + " fields: " + lines[i];
    const int type = row[10] == "AUDIO" ? QZTRACK_AUDIO : row[10] == "VIDEO" ? QZTRACK_VIDEO : 0;
    for (const EventSeen& e : seen.events)
      if (e.trackType == type && _stricmp(Ansi(e.mediaPath).c_str(), row[11].c_str()) == 0 && Units(row[2]) == e.start &&
          Units(row[3]) == e.length)
        ++matched;
  }
  return matched == seen.events.size() ? "" : std::to_string(matched) + " rows match the events";
}

constexpr int kRenderAsPath = 1001, kRenderAsFormat = 1076, kRenderAsTemplate = 1071;

// The timeline as a table by Render As: from the command line (the files
// opened, the project saved and the table written by one run that exits
// after the export), then from the dialog's EDL entry (no templates; the
// path takes ".txt"). Both tables hold the saved project's events.
TEST_F(EdlJourney, RenderAsWritesTheTimelineAsATableFromTheCommandLineAndTheDialog) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlRenderAs");
  const std::wstring project = work + L"two clips.tav";
  const std::wstring fromCommandLine = work + L"command line.txt";
  const std::wstring fromDialog = work + L"dialog.txt";
  {
    RunningProgram maker;
    maker.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"clip.mp4") + L" " + Quoted(MediaFolder() + L"tone.wav") +
                            L" -SAVEAS:" + Quoted(project) + L" -RENDERAS:" + Quoted(fromCommandLine) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
  }
  const ProjectSeen seen = ReadProject(project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  ASSERT_GE(seen.events.size(), 3u) << EdlJourneysDescribe(seen);
  const std::string first = EdlJourneysReadText(fromCommandLine);
  EXPECT_EQ(TableAgainstProject(first, seen), "") << first << EdlJourneysDescribe(seen);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_RENDER_AS, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Render As";
  })) << program.Failure();
  std::string items;
  ASSERT_TRUE(ChooseItem(dialog, kRenderAsFormat, L"EDL Text File", &items)) << items;
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kRenderAsTemplate))) << "the table has no templates";
  const std::wstring fitted = WindowText(GetDlgItem(dialog, kRenderAsPath));
  EXPECT_EQ(fitted.substr(fitted.size() - 4), L".txt") << Narrow(fitted);
  SendMessageW(GetDlgItem(dialog, kRenderAsPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fromDialog.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  std::string second;
  EXPECT_TRUE(program.WaitUntil([&] {
    second = EdlJourneysReadText(fromDialog);
    return TableAgainstProject(second, seen).empty() && program.OpenBox() == nullptr;
  })) << program.Failure() << " " << TableAgainstProject(second, seen) << "\n" << second;
  EXPECT_EQ(second, first) << "the same timeline, the same table";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// An export the command line waits for decides the run's outcome: a table
// whose folder is not there and an AAF file over a read-only one are not
// written, and each run without a window ends with a failure (the old AAF
// file as it was); the same run that writes its table ends well.
TEST_F(EdlJourney, AFailedExportFromTheCommandLineFailsTheRun) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlExportFails");
  const std::wstring table = work + L"no such folder\\table.txt";
  const std::wstring aaf = work + L"read only.aaf";
  const std::wstring written = work + L"written.txt";
  const std::wstring project = work + L"tone.tav";
  {
    RunningProgram maker;
    maker.AnswerBoxes([](const std::wstring& t) { return t.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"tone.wav") + L" -SAVEAS:" + Quoted(project) +
                            L" -EXIT"))
        << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
  }
  {
    std::ofstream out(aaf.c_str(), std::ios::binary | std::ios::trunc);
    out << "kept";
  }
  ASSERT_TRUE(SetFileAttributesW(aaf.c_str(), FILE_ATTRIBUTE_READONLY));
  for (const std::wstring& target : {table, aaf, written}) {
    SCOPED_TRACE(Narrow(target));
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"-NOWINDOW " + Quoted(project) + L" -RENDERAS:" + Quoted(target) +
                              L" -EXIT"))
        << program.Failure();
    const DWORD exitCode = program.WaitForExit();
    if (target == written) EXPECT_EQ(exitCode, 0u) << program.Failure();
    else EXPECT_NE(exitCode, 0u) << program.Failure();
  }
  EXPECT_EQ(EdlJourneysReadText(written).substr(0, 13), "\"ID\";\"Track\";");
  DeleteFileW(written.c_str());
  EXPECT_EQ(GetFileAttributesW(table.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(EdlJourneysReadText(aaf), "kept");
  SetFileAttributesW(aaf.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(aaf.c_str());
  DeleteFileW(project.c_str());
}

// A table naming a tone and a clip in a folder that is gone, imported
// through File > Open: the missing-media dialog names the first; the user
// locates it, the other is found beside it and "Yes to All" takes it. The
// saved project plays both from where they are, at the table's times.
TEST_F(EdlJourney, MediaATableNamesThatAreNotThereAreLocatedAfterItsImport) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"EdlMissingMedia");
  const std::wstring project = work + L"current.tav";
  const std::wstring table = work + L"table.txt";
  const std::wstring gone = work + L"gone\\", found = work + L"found\\";
  CreateDirectoryW(found.c_str(), nullptr);
  const std::wstring tone = found + L"tone.wav", clip = found + L"camera.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE)) << GetLastError();
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"render_ntsc.dv").c_str(), clip.c_str(), FALSE)) << GetLastError();
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(project));
  WriteText(table, TableHeader() + TableRow(1, "AUDIO", gone + L"tone.wav", "500.0000", "1250.0000", "250.0000") +
                       TableRow(2, "VIDEO", gone + L"camera.dv", "0.0000", "1000.0000", "0.0000"));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(OpenThroughTheFileMenu(program, table));
  HWND missing = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLocate)) != nullptr; }), program);
  const std::wstring first = ShownPathOf(GetDlgItem(missing, kMissingPath), {gone + L"tone.wav", gone + L"camera.dv"});
  ASSERT_FALSE(first.empty()) << Narrow(WindowText(GetDlgItem(missing, kMissingPath)));
  const bool toneFirst = first == gone + L"tone.wav";
  EXPECT_EQ(IsDlgButtonChecked(missing, kMissingLocate), BST_CHECKED);
  program.ClickBoxButton(missing, IDOK);
  HWND locate = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                locate = program.OpenBox();
                return locate && locate != missing && FileNameBox(locate);
              }),
              program);
  ASSERT_TRUE(TypeIntoOpenDialog(program, locate, toneFirst ? tone : clip));
  HWND elsewhere = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (elsewhere = DialogWith(program, kFoundElsewhereText)) != nullptr; }),
              program);
  const std::wstring question = WindowText(GetDlgItem(elsewhere, kFoundElsewhereText));
  EXPECT_NE(question.find(toneFirst ? L"'camera.dv'" : L"'tone.wav'"), std::wstring::npos) << Narrow(question);
  program.ClickBoxButton(elsewhere, kYesToAll);
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  const ProjectSeen seen = SaveAndRead(program, project);
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << EdlJourneysDescribe(seen);
  const EventSeen* audio = Find(seen, QZTRACK_AUDIO, tone);
  const EventSeen* video = Find(seen, QZTRACK_VIDEO, clip);
  ASSERT_TRUE(audio && video) << EdlJourneysDescribe(seen);
  EXPECT_EQ(audio->start, kSecond / 2);
  EXPECT_EQ(audio->length, kSecond * 5 / 4);
  EXPECT_EQ(video->start, 0);
  EXPECT_EQ(video->length, kSecond);
  EXPECT_EQ(seen.events.size(), 2u) << EdlJourneysDescribe(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
