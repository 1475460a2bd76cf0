// Captions written out as a user writes them: a project whose caption
// markers came from an SCC file (File > Import Closed Captioning) gets
// File > Export Closed Captioning, the save dialog's type chosen and the
// path typed; the SCC it writes is the imported file byte for byte, the XCC
// the same lines under its own header with each caption's CEA-708 caption on
// its channel's service after it, and the caption markup, caption text
// and listing files are the plain references below (the XCC converted to
// caption text by Tools > Convert Caption File too). ffmpeg reads the
// exported SCC into the markers' captions, and the markup and text files
// imported into a new project give its markers again. A read-only target
// shows the error box naming it and keeps its bytes. Tools > Convert Caption
// File makes the SCC again from the markup file, an XCC with CEA-708
// captions from the text file, the export's XCC from its SCC (and of an SCC
// file of CC2 and CC4 captions, their CEA-708 captions on services 3 and 4)
// and the SCC
// again from that XCC (an SCC file asked for as SCC is refused, the box
// naming it), and the listing of an SCC file whose second caption starts
// before the first is sent, with the box naming its time code; a project
// without captions exports none and says so. A project of 25 frames a
// second keeps a markup file's times and exports SCC and the listing on its
// own frames, the markup file as it was. Captions of one field that
// overlap are exported as they are, and the box names the late one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/rounding.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/captions/captionsteps.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kFileTypeBox = 0x470, kFileNameCombo = 0x47C, kFileNameEdit = 0x480;

// A CC1 pop-on caption on row 14, a CC3 one on row 15, the CC1 screen erased:
// one caption a line, each control code once, each line at the frame its
// first pair is sent.
const char kShowSccLines[] =
    "\r\n00:00:02;00\t9420 94ae 9452 c8e9 942f\r\n"
    "\r\n00:00:03;00\t1520 15ae 9470 4cef f7e5 f280 152f\r\n"
    "\r\n00:00:05;00\t942c\r\n";
const std::string kShowScc = std::string("Scenarist_SCC V1.0\r\n") + kShowSccLines;
// The XCC: the same lines under its own header, and after each caption its
// CEA-708 caption on its channel's service (CC1 service 1, "/00"; CC3
// service 2, "/01") at the frame it shows. A service's first caption resets
// it (8F); each deletes every window (8C FF), defines window 0 (98: three
// rows of 32 columns anchored bottom-centre at 92 % down and 50 % across,
// window style 2, pen style 1), sets its attributes (97: transparent fill)
// and the pen of the 608 codes (90 05 01: standard size; 91 3F C0 15: solid
// white on transparent), writes the text, hides all windows and shows
// window 0 (8A FF 89 01). The erase deletes and hides every window.
const std::string kShowXcc = std::string("Ulvo_Tavro_XCC_V1.0\r\n") +
    "\r\n00:00:02;00\t9420 94ae 9452 c8e9 942f\r\n"
    "\r\n00:00:02;06/00\t8f  8cff  9800dc32721f11  97d5150e12  900501  913fc015  48  69  8aff  8901  \r\n"
    "\r\n00:00:03;00\t1520 15ae 9470 4cef f7e5 f280 152f\r\n"
    "\r\n00:00:03;08/01\t8f  8cff  9800dc32721f11  97d5150e12  900501  913fc015  4c  6f  77  65  72  8aff  8901  \r\n"
    "\r\n00:00:05;00\t942c\r\n"
    "\r\n00:00:05;02/00\t8cff  8aff  \r\n";
const char kShowMarkup[] =
    "Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n"
    "00:00:02;00\\00\n{RCL}{ENM}{R14In04Wh}Hi{EOC}\n\n"
    "00:00:03;00\\02\n{RCL}{ENM}{R15In00Wh}Lower{EOC}\n\n"
    "00:00:05;00\\00\n{EDM}\n\n";
const char kShowText[] =
    "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n"
    "00:00:02;00\\00\nHi\n\n"
    "00:00:03;00\\02\nLower\n\n";
// The XCC as caption text: each CEA-708 caption's text under its service's
// time code (the erase has none).
const char kShowXccText[] =
    "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n"
    "00:00:02;00\\00\nHi\n\n"
    "00:00:02;06/00\nHi\n\n"
    "00:00:03;00\\02\nLower\n\n"
    "00:00:03;08/01\nLower\n\n";
const char kShowListing[] = "\r\n00:00:02;00\\00\r\n    Hi\r\n\r\n00:00:03;00\\02\r\nLower\r\n";

// The same captions on the second channel of each field (CC2 and CC4): as
// XCC their CEA-708 captions go to services 3 and 4 ("/02", "/03"), each
// channel's own service, not one shared.
const std::string kSecondChannelsScc = std::string("Scenarist_SCC V1.0\r\n") +
    "\r\n00:00:02;00\t1c20 1cae 1c52 c8e9 1c2f\r\n"
    "\r\n00:00:03;00\t9d20 9dae 1c70 4cef f7e5 f280 9d2f\r\n"
    "\r\n00:00:05;00\t1c2c\r\n";
const std::string kSecondChannelsXcc = std::string("Ulvo_Tavro_XCC_V1.0\r\n") +
    "\r\n00:00:02;00\t1c20 1cae 1c52 c8e9 1c2f\r\n"
    "\r\n00:00:02;06/02\t8f  8cff  9800dc32721f11  97d5150e12  900501  913fc015  48  69  8aff  8901  \r\n"
    "\r\n00:00:03;00\t9d20 9dae 1c70 4cef f7e5 f280 9d2f\r\n"
    "\r\n00:00:03;08/03\t8f  8cff  9800dc32721f11  97d5150e12  900501  913fc015  4c  6f  77  65  72  8aff  8901  \r\n"
    "\r\n00:00:05;00\t1c2c\r\n"
    "\r\n00:00:05;02/02\t8cff  8aff  \r\n";

// The second caption's first pair is sent while the first's pairs still go
// (five pairs from frame 30 end at frame 35).
const char kOverlappingScc[] =
    "Scenarist_SCC V1.0\r\n\r\n00:00:01;00\t9420 94ae 9452 c8e9 942f\r\n"
    "\r\n00:00:01;03\t9420 94ae 9452 d9ef 942f\r\n";
const char kOverlappingListing[] = "\r\n00:00:01;00\\00\r\n    Hi\r\n\r\n00:00:01;03\\00\r\n    Yo\r\n";

// The file type of a save dialog picked from its list, as a user's pick is
// heard by the dialog.
bool ChooseFileType(HWND dialog, const std::wstring& part, std::string* seen) {
  HWND combo = FindControl(dialog, kFileTypeBox);
  const std::vector<std::wstring> items = combo ? ComboItems(combo) : std::vector<std::wstring>{};
  for (size_t i = 0; i < items.size(); ++i) {
    *seen += "[" + Narrow(items[i]) + "] ";
    if (items[i].find(part) == std::wstring::npos) continue;
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(kFileTypeBox, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(kFileTypeBox, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    return true;
  }
  return false;
}

// The save dialog of the command: the type whose name holds `type`, the path
// typed into the name box, Save pressed (and, for a file that is there, Yes
// to replacing it); the dialog goes.
void SaveThroughTheDialog(RunningProgram& program, const wchar_t* title, const wchar_t* type,
                          const std::wstring& path, bool replace = false) {
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == title &&
           (FindControl(dialog, kFileNameCombo) || FindControl(dialog, kFileNameEdit));
  }),
              program);
  std::string seen;
  ASSERT_TRUE(ChooseFileType(dialog, type, &seen)) << Narrow(type) << " among " << seen;
  HWND name = FindControl(dialog, kFileNameCombo) ? FindControl(dialog, kFileNameCombo) : FindControl(dialog, kFileNameEdit);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  if (replace) {
    HWND question = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (question = program.OpenBox()) != nullptr && question != dialog; }),
                program);
    EXPECT_NE(program.BoxText(question).find(L"replace"), std::wstring::npos) << Narrow(program.BoxText(question));
    program.ClickBoxButton(question, IDYES);
  }
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
}

// File > Export Closed Captioning to `path` as `type`; the file is there.
void ExportByTheMenu(RunningProgram& program, const wchar_t* type, const std::wstring& path) {
  DeleteFileW(path.c_str());
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_EXPORT_CLOSED_CAPTIONING, 0), 0);
  ASSERT_NO_FATAL_FAILURE(SaveThroughTheDialog(program, L"Export Closed Captioning", type, path));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(path); }), program) << Narrow(path);
}

// Tools > Convert Caption File: `source` in the open dialog, then `path` as `type`.
void ConvertByTheMenu(RunningProgram& program, const std::wstring& source, const wchar_t* type,
                      const std::wstring& path) {
  DeleteFileW(path.c_str());
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_CONVERT_CAPTION_FILE, 0), 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && WindowText(dialog) == L"Convert Caption File" && FileNameBox(dialog);
  }),
              program);
  SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(source.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_NO_FATAL_FAILURE(SaveThroughTheDialog(program, L"Save Converted Captions As", type, path));
}

// The box the program shows after a command: its text, once it is clicked away.
std::wstring TakeBox(RunningProgram& program) {
  HWND box = nullptr;
  if (!program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr && IsWindow(box); })) return L"";
  const std::wstring text = program.BoxText(box);
  program.ClickBoxButton(box, IDOK);
  program.WaitUntil([&] { return !IsWindow(box); });
  return text;
}

std::string ExportedBytes(const std::wstring& path) {
  bool found = false;
  const std::string bytes = ReadBytes(path, &found);
  return found ? bytes : "(no file)";
}

std::string Shown(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n\n") : std::string(1, c);
  return out;
}

#define EXPECT_SAME_BYTES(expected, path) \
  EXPECT_EQ(Shown(expected), Shown(ExportedBytes(path))) << Narrow(path)

// The markers as a list to compare: frame, command, name and markup. The
// exchange files count 30000/1001 frames a second, the project its own
// 29.97: the start of the same frame lies a few 100-ns units apart, so the
// frame is the nearest one at the exchange files' rate.
std::vector<std::wstring> MarkerRows(const CaptionsSeen& seen) {
  constexpr double kExchangeRate = 30000.0 / 1001.0;
  std::vector<std::wstring> rows;
  for (const CommandSeen& c : seen.commands)
    rows.push_back(L"frame " + std::to_wstring(std::llround(double(c.position) * 1e-7 * kExchangeRate)) + L" " +
                   c.command + L" '" + c.name + L"' " + c.parameter);
  return rows;
}

TEST(CaptionExportJourney, ProjectCaptionsExportedByTheMenuAreTheImportedFileAndReadBackTheSame) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CaptionExport");
  const std::wstring project = work + L"show.tav", input = work + L"show in.scc";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", project));
  ASSERT_TRUE(WriteBytes(input, kShowScc));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(project, input, 3));
  const CaptionsSeen markers = ReadCommands(project);
  ASSERT_EQ(markers.commands.size(), 3u) << Describe(markers);

  const std::wstring scc = work + L"show.scc", xcc = work + L"show.xcc", markup = work + L"show markup.txt",
                     text = work + L"show text.txt", listing = work + L"show listing.txt",
                     xccText = work + L"show xcc text.txt", locked = work + L"locked.scc";
  ASSERT_TRUE(WriteBytes(locked, "kept"));
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    program.AllowBoxes(true);
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"SCC", scc));
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"XCC", xcc));
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"Caption markup", markup));
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"Caption text", text));
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"Caption listing", listing));
    EXPECT_EQ(program.OpenBox(), nullptr) << "no caption is sent too early: " << Narrow(TakeBox(program));
    // The XCC's captions as text: the CEA-708 ones after their own.
    ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, xcc, L"Caption text", xccText));
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(xccText); }), program);
    EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(TakeBox(program));

    // The read-only file: the dialog asks to replace it, the export fails.
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_EXPORT_CLOSED_CAPTIONING, 0), 0);
    ASSERT_NO_FATAL_FAILURE(SaveThroughTheDialog(program, L"Export Closed Captioning", L"SCC", locked, true));
    const std::wstring error = TakeBox(program);
    EXPECT_NE(error.find(L"locked.scc"), std::wstring::npos) << Narrow(error);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(ExportedBytes(locked), "kept");
  EXPECT_FALSE(FileExists(locked + L".making.scc")) << "the file in the making is gone";
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_SAME_BYTES(kShowScc, scc);
  EXPECT_SAME_BYTES(kShowXcc, xcc);
  EXPECT_SAME_BYTES(std::string(kShowMarkup), markup);
  EXPECT_SAME_BYTES(std::string(kShowText), text);
  EXPECT_SAME_BYTES(std::string(kShowListing), listing);
  EXPECT_SAME_BYTES(std::string(kShowXccText), xccText);

  // ffmpeg reads the CC1 caption of the exported SCC (it puts every line on
  // field 1: the CC3 line is not its CC1's) from the frame its line starts;
  // our reader shows it at its marker.
  const double rate = markers.frameRate > 0.0001 ? markers.frameRate : 30000.0 / 1001.0;
  std::vector<SideCaption> ours;
  ASSERT_EQ(ReadSideCaptions(scc, rate, &ours), S_OK);
  ASSERT_EQ(ours.size(), 2u);
  const std::vector<SideCaption> peer = PeerCaptions(scc, work);
  ASSERT_FALSE(peer.empty()) << "ffmpeg read no caption";
  EXPECT_EQ(peer[0].text, markers.commands[0].name);
  constexpr int64_t kSrtStep = 10000;  // SubRip's milliseconds
  EXPECT_LE(std::llabs(peer[0].start - ours[0].start), FrameToTime(1, rate) + kSrtStep)
      << "ffmpeg at " << peer[0].start << ", ours at " << ours[0].start;
  EXPECT_EQ(ours[0].start, FrameToTime(60, rate)) << "00:00:02;00";
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i].display, markers.commands[i].position) << i;

  // The exported files imported into a new project give the markers again,
  // at their positions (the XCC's CEA-708 captions make none; the markup
  // file, which counts 30000/1001 frames a second, gives the project's
  // frames of the numbers its time codes name).
  for (const std::wstring& file : {scc, xcc, markup}) {
    const std::wstring again = work + L"again.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProject(L"", again));
    ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(again, file, 3));
    const CaptionsSeen read = ReadCommands(again);
    EXPECT_EQ(MarkerRows(read), MarkerRows(markers)) << Narrow(file);
    for (size_t i = 0; i < read.commands.size(); ++i)
      EXPECT_EQ(read.commands[i].position, markers.commands[i].position) << Narrow(file) << " " << i;
  }
  // The text file holds the captions' text, laid out again as pop-on captions.
  const std::wstring fromText = work + L"from text.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", fromText));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(fromText, text, 2));
  const CaptionsSeen read = ReadCommands(fromText);
  ASSERT_EQ(read.commands.size(), 2u) << Describe(read);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.commands[i].name, markers.commands[i].name) << i;
    EXPECT_EQ(read.commands[i].command, markers.commands[i].command) << i;
  }
}

// The project's frame rate set as Project Properties sets it.
void SetFrameRate(const std::wstring& project, double rate) {
  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(project.c_str(), &opened, FALSE)));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(Project_SetVideoFormat(opened, Project_GetActiveVideoContext(opened, FALSE), 0, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, rate),
            S_OK);
  EXPECT_EQ(Project_SaveToPath(opened, project.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(opened, TRUE, FALSE);
}

// The export of a 25 frames a second project: the SCC file and the listing
// count the project's frames (each line at the frame its first pair is
// sent: the frame of its marker less its pairs and one; the separator is
// ";" at any rate), the caption markup file 30000/1001 frames a second as
// always.
const char kShowScc25[] =
    "Scenarist_SCC V1.0\r\n"
    "\r\n00:00:01;24\t9420 94ae 9452 c8e9 942f\r\n"
    "\r\n00:00:02;23\t1520 15ae 9470 4cef f7e5 f280 152f\r\n"
    "\r\n00:00:04;24\t942c\r\n";
const char kShowListing25[] = "\r\n00:00:01;24\\00\r\n    Hi\r\n\r\n00:00:02;23\\02\r\nLower\r\n";

TEST(CaptionExportJourney, AProjectOfTwentyFiveFramesKeepsTheMarkupFilesTimesAndExportsSccAtItsOwnRate) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CaptionExport25");
  const std::wstring pal = work + L"pal.tav", markup = work + L"show markup.txt";
  ASSERT_TRUE(WriteBytes(markup, kShowMarkup));
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", pal));
  ASSERT_NO_FATAL_FAILURE(SetFrameRate(pal, 25.0));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(pal, markup, 3));
  // The markup file's captions keep its times: each shows at its time
  // code's frame plus its pairs and one, counted at 30000/1001 frames a
  // second (not at the 25-a-second frame of that number, 2.64 s for the first).
  const CaptionsSeen markers = ReadCommands(pal);
  ASSERT_EQ(markers.commands.size(), 3u) << Describe(markers);
  EXPECT_NEAR(markers.frameRate, 25.0, 1e-9);
  const int64_t shownFrames[] = {60 + 5 + 1, 90 + 7 + 1, 150 + 1 + 1};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(markers.commands[i].position, FrameToTime(shownFrames[i], 30000.0 / 1001.0)) << i << Describe(markers);
  EXPECT_EQ(markers.commands[1].command, L"608CC3");

  const std::wstring scc = work + L"pal.scc", again = work + L"pal markup.txt", listing = work + L"pal listing.txt";
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(pal))) << program.Failure();
    program.AllowBoxes(true);
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"SCC", scc));
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"Caption markup", again));
    ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"Caption listing", listing));
    if (HWND box = program.OpenBox()) ADD_FAILURE() << Narrow(program.BoxText(box));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_SAME_BYTES(std::string(kShowScc25), scc);
  EXPECT_SAME_BYTES(std::string(kShowMarkup), again);
  EXPECT_SAME_BYTES(std::string(kShowListing25), listing);
  // Our reader at the project's rate shows the SCC's captions on the
  // project's frames of the markers.
  std::vector<SideCaption> read;
  ASSERT_EQ(ReadSideCaptions(scc, 25.0, &read), S_OK);
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(read[i].display, FrameToTime(TimeToFrame(markers.commands[i].position, 25.0), 25.0)) << i;
}

TEST(CaptionExportJourney, AnExportOfCaptionsThatOverlapOnAFieldWritesThemAsTheyAreAndWarnsOfTheLateOne) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CaptionExportLate");
  const std::wstring project = work + L"late.tav", input = work + L"late in.scc", scc = work + L"late.scc";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", project));
  ASSERT_TRUE(WriteBytes(input, kOverlappingScc));
  ASSERT_NO_FATAL_FAILURE(ImportIntoTheProject(project, input, 2));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(ExportByTheMenu(program, L"SCC", scc));
  // The file is written first, then the box names the caption sent too late.
  const std::wstring warning = TakeBox(program);
  EXPECT_NE(warning.find(L"00:00:01;03"), std::wstring::npos) << Narrow(warning);
  EXPECT_NE(warning.find(L"late"), std::wstring::npos) << Narrow(warning);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_SAME_BYTES(std::string(kOverlappingScc), scc);
}

TEST(CaptionExportJourney, ConvertCaptionFileMakesSccAndXccFromTheTextFormsAndListsAnEarlyCaption) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"CaptionConvert");
  const std::wstring markup = work + L"show markup.txt", text = work + L"show text.txt",
                     early = work + L"early.scc";
  ASSERT_TRUE(WriteBytes(markup, kShowMarkup));
  ASSERT_TRUE(WriteBytes(text, kShowText));
  ASSERT_TRUE(WriteBytes(early, kOverlappingScc));
  const std::wstring scc = work + L"from markup.scc", xcc = work + L"from text.xcc", listing = work + L"early.txt";
  const std::wstring showScc = work + L"show.scc", showXcc = work + L"show.xcc", sccAsXcc = work + L"scc as.xcc",
                     xccAsScc = work + L"xcc as.scc", sameForm = work + L"same form.scc";
  ASSERT_TRUE(WriteBytes(showScc, kShowScc));
  ASSERT_TRUE(WriteBytes(showXcc, kShowXcc));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  program.AllowBoxes(true);
  ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, markup, L"SCC", scc));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(scc); }), program);
  ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, text, L"XCC", xcc));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(xcc); }), program);
  ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, early, L"Caption listing", listing));
  const std::wstring warning = TakeBox(program);
  EXPECT_NE(warning.find(L"00:00:01;03"), std::wstring::npos) << Narrow(warning);
  EXPECT_NE(warning.find(L"late"), std::wstring::npos) << Narrow(warning);
  // An SCC file as XCC gets each caption's CEA-708 caption after it, as the
  // export writes them; the XCC file as SCC its CEA-608 lines alone. An SCC
  // file asked for as SCC is refused, the box naming it, and nothing written.
  ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, showScc, L"XCC", sccAsXcc));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(sccAsXcc); }), program);
  ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, showXcc, L"SCC", xccAsScc));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(xccAsScc); }), program);
  const std::wstring secondScc = work + L"second channels.scc", secondXcc = work + L"second channels.xcc";
  ASSERT_TRUE(WriteBytes(secondScc, kSecondChannelsScc));
  ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, secondScc, L"XCC", secondXcc));
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(secondXcc); }), program);
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(TakeBox(program));
  ASSERT_NO_FATAL_FAILURE(ConvertByTheMenu(program, showScc, L"SCC", sameForm));
  const std::wstring refused = TakeBox(program);
  EXPECT_NE(refused.find(L"show.scc"), std::wstring::npos) << Narrow(refused);
  EXPECT_FALSE(FileExists(sameForm));
  EXPECT_FALSE(FileExists(sameForm + L".making.scc"));
  // The program's own new project holds no caption: the export says so and writes nothing.
  const std::wstring nothing = work + L"nothing.scc";
  DeleteFileW(nothing.c_str());
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_EXPORT_CLOSED_CAPTIONING, 0), 0);
  ASSERT_NO_FATAL_FAILURE(SaveThroughTheDialog(program, L"Export Closed Captioning", L"SCC", nothing));
  const std::wstring none = TakeBox(program);
  EXPECT_NE(none.find(L"no closed captions"), std::wstring::npos) << Narrow(none);
  EXPECT_FALSE(FileExists(nothing));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  EXPECT_SAME_BYTES(kShowScc, scc);
  EXPECT_SAME_BYTES(kShowXcc, sccAsXcc);
  EXPECT_SAME_BYTES(kShowScc, xccAsScc);
  EXPECT_SAME_BYTES(kSecondChannelsXcc, secondXcc);
  EXPECT_SAME_BYTES(std::string(kOverlappingListing), listing);
  // The XCC file: each text caption as a CEA-608 pop-on caption, timed so
  // that it shows at its time code, and as a CEA-708 caption on the
  // service of its channel (CC1 service 1, CC3 service 2).
  const std::string bytes = ExportedBytes(xcc);
  EXPECT_EQ(bytes.rfind("Ulvo_Tavro_XCC_V1.0\r\n", 0), 0u) << Shown(bytes);
  EXPECT_NE(bytes.find("/00\t"), std::string::npos) << Shown(bytes);
  EXPECT_NE(bytes.find("/01\t"), std::string::npos) << Shown(bytes);
  std::vector<SideCaption> captions;
  ASSERT_EQ(ReadSideCaptions(xcc, 30000.0 / 1001.0, &captions), S_OK);
  std::vector<std::wstring> cea608;
  for (const SideCaption& c : captions)
    if (c.channel <= 3) cea608.push_back(std::to_wstring(c.channel) + L" " + c.text);
  EXPECT_EQ(cea608, (std::vector<std::wstring>{L"0 Hi", L"2 Lower"}));
}

}  // namespace
}  // namespace journey
