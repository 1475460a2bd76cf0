// Tools > Burn Disc > Multimedia CD as a user burns a project's media onto
// the image recorder: the data CD's options dialog, "Use a movie file that
// exists" with the project's sox tone typed in, OK. The recorder's disc is
// then an ISO 9660 image with Joliet names that isoinfo reads: its volume
// (the movie's name, the image's size), both trees listing exactly the
// autorun file, the movie (spaces made '_') and the help page beside the
// program, each file's size and bytes those of its source, the autorun
// file's three lines naming the movie. At 1x the burn takes long enough to
// watch its time left count down in the progress window and to cancel: No goes on, Yes ends it with the disc blank; a write failure
// halfway, a disc too small and a used rewritable disc not to be erased show
// the box of their cause and leave the disc as it was. A project rendered
// first burns the rendered file, as does the Create CD wizard's data CD.
// The test write is offered only on a recorder that can simulate one.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "render/makemovie/renderwizcontrols.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kDataCdDialogTitle[] = L"Burn a Data CD";
constexpr wchar_t kDataCdProgressTitle[] = L"Disc Progress";
constexpr int kDataCdProgressText = 1494;
constexpr int kDataCdProgressRemaining = 1501;
constexpr DWORD kDataCdBurnTimeoutMs = 60000;
constexpr DWORD kDataCdSettledMs = 1000;

std::string DataCdRead(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// The image recorder of the programs this test starts, its disc blank.
class DataCdRecorder {
 public:
  explicit DataCdRecorder(const std::wstring& folder) : folder_(folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* name : {L"disc.iso", L"disc.iso.writing~", L"drive.state"}) DeleteFileW(File(name).c_str());
    SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", folder.c_str());
  }
  ~DataCdRecorder() { SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", nullptr); }
  std::wstring File(const wchar_t* name) const { return folder_ + L"\\" + name; }
  void ExpectBlank() const {
    EXPECT_FALSE(FileExists(File(L"disc.iso")));
    EXPECT_FALSE(FileExists(File(L"disc.iso.writing~")));
    EXPECT_EQ(DataCdRead(File(L"drive.state")).find("blank=0"), std::string::npos);
  }

 private:
  std::wstring folder_;
};

// sox's tone of `seconds` in the work folder, under a name with a space.
std::wstring MakeTone(const std::wstring& work, int seconds) {
  const std::wstring tone = work + L"my tone.wav";
  EXPECT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(tone), "synth",
                                   std::to_string(seconds), "sine", "440", "vol", "0.5"},
                           work),
            0u)
      << DataCdRead(work + L"peer.log");
  return tone;
}

// The program on a project of the tone, its command line done.
void StartOnTone(RunningProgram& program, const std::wstring& tone) {
  ASSERT_TRUE(program.Start(Quoted(tone))) << program.Failure();
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  size_t done = 0;
  while (program.Notices()[done].code != NOTIFY_COMMAND_LINE_DONE) ++done;
  ASSERT_TRUE(program.WaitForStatus(L"Idle", done)) << program.Failure();
  program.AllowBoxes(true);
}

// The program on a project of the tone, the data CD's dialog open.
void OpenDataCdDialog(RunningProgram& program, const std::wstring& tone, HWND* dialog) {
  ASSERT_NO_FATAL_FAILURE(StartOnTone(program, tone));
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_BURN_MULTIMEDIA_CD, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return (*dialog = program.FindOwnWindow(kDataCdDialogTitle)) != nullptr; }))
      << program.Failure();
}

// The data CD's dialog answered: the existing movie typed in, the erase
// option as asked, OK pressed.
enum class Erase { kAsStored, kOn, kOff };
void AnswerDataCdDialog(RunningProgram& program, HWND dialog, const std::wstring& tone, Erase erase) {
  program.ClickBoxButton(dialog, IDC_DATACD_EXISTING);
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_DATACD_EXISTING_PATH)) != FALSE; }));
  SendMessageW(GetDlgItem(dialog, IDC_DATACD_EXISTING_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(tone.c_str()));
  HWND eraseBox = GetDlgItem(dialog, IDC_DATACD_ERASE);
  if (erase != Erase::kAsStored && (SendMessageW(eraseBox, BM_GETCHECK, 0, 0) == BST_CHECKED) != (erase == Erase::kOn)) {
    program.ClickBoxButton(dialog, IDC_DATACD_ERASE);
    ASSERT_TRUE(program.WaitUntil([&] {
      return (SendMessageW(eraseBox, BM_GETCHECK, 0, 0) == BST_CHECKED) == (erase == Erase::kOn);
    }));
  }
  program.ClickBoxButton(dialog, IDOK);
}

void StartDataCd(RunningProgram& program, const std::wstring& tone, Erase erase = Erase::kAsStored) {
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDataCdDialog(program, tone, &dialog));
  ASSERT_NO_FATAL_FAILURE(AnswerDataCdDialog(program, dialog, tone, erase));
}

// The burn has ended: `done` holds with no dialog, progress window or box
// of the program's, and still holds a moment later.
bool DataCdBurnEnded(RunningProgram& program, const std::function<bool()>& done) {
  DWORD since = 0;
  return program.WaitUntil([&] {
    if (!done() || program.FindOwnWindow(kDataCdProgressTitle) || program.FindOwnWindow(kDataCdDialogTitle) ||
        program.OpenBox()) {
      since = 0;
      return false;
    }
    if (!since) since = GetTickCount();
    return GetTickCount() - since >= kDataCdSettledMs;
  }, kDataCdBurnTimeoutMs);
}

// What is up when a step times out.
std::string DataCdWindows(RunningProgram& program) {
  HWND box = program.OpenBox();
  return std::string(program.FindOwnWindow(kDataCdDialogTitle) ? " the options dialog is up;" : "") +
         (program.FindOwnWindow(kDataCdProgressTitle) ? " the progress window is up;" : "") +
         (box ? " a box says: " + Narrow(program.BoxText(box)) : "");
}

void CloseDiscarding(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

std::set<std::string> ListedLines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.insert(line);
  return lines;
}

// isoinfo on the image; its output (stdout and stderr) in `out`.
DWORD IsoInfo(const std::vector<std::string>& arguments, const std::wstring& image, const std::wstring& work,
              std::string* out) {
  std::vector<std::string> all = arguments;
  all.push_back("-i");
  all.push_back(UnixPath(image));
  const DWORD code = RunHostProgram("isoinfo", all, work);
  *out = DataCdRead(work + L"peer.log");
  return code;
}

TEST(DataCdJourney, TheProjectsMediaBurnsAsAnIsoImageThatIsoinfoLists) {
  const std::wstring work = WorkFolder(L"data cd burn");
  const std::wstring tone = MakeTone(work, 2);
  const DataCdRecorder recorder(work + L"recorder");
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartDataCd(program, tone));
    ASSERT_TRUE(DataCdBurnEnded(program, [&] { return FileExists(recorder.File(L"disc.iso")); }))
        << program.Failure() << DataCdWindows(program);
    CloseDiscarding(program);
  }
  const std::wstring image = recorder.File(L"disc.iso");
  EXPECT_NE(DataCdRead(recorder.File(L"drive.state")).find("blank=0"), std::string::npos);
  std::string out;
  ASSERT_EQ(IsoInfo({"-d"}, image, work, &out), 0u) << out;
  EXPECT_NE(out.find("Volume id: MY_TONE\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Joliet with UCS level 3 found"), std::string::npos) << out;
  const size_t imageBytes = DataCdRead(image).size();
  EXPECT_NE(out.find("Volume size is: " + std::to_string(imageBytes / 2048) + "\n"), std::string::npos) << out;

  // Exactly the autorun file, the movie and the help page beside the program.
  const std::wstring exe = ProgramPath();
  const std::wstring help = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"Help_me.htm";
  ASSERT_TRUE(FileExists(help));
  ASSERT_EQ(IsoInfo({"-J", "-f"}, image, work, &out), 0u) << out;
  EXPECT_EQ(ListedLines(out), (std::set<std::string>{"/Autorun.inf", "/my_tone.wav", "/Help_me.htm"})) << out;
  ASSERT_EQ(IsoInfo({"-f"}, image, work, &out), 0u) << out;
  EXPECT_EQ(ListedLines(out), (std::set<std::string>{"/AUTORUN.INF;1", "/MY_TONE.WAV;1", "/HELP_ME.HTM;1"})) << out;

  // Sizes and bytes are the sources', through either tree.
  const std::string autorun = "[autorun]\r\nlabel=my tone\r\nshellexecute=\\my_tone.wav\r\n";
  const struct {
    const char* joliet;
    const char* primary;
    std::string bytes;
  } files[] = {{"/Autorun.inf", "/AUTORUN.INF;1", autorun},
               {"/my_tone.wav", "/MY_TONE.WAV;1", DataCdRead(tone)},
               {"/Help_me.htm", "/HELP_ME.HTM;1", DataCdRead(help)}};
  ASSERT_EQ(IsoInfo({"-J", "-l"}, image, work, &out), 0u) << out;
  const std::string listing = out;
  for (const auto& f : files) {
    const std::string name = std::string(f.joliet).substr(1);
    EXPECT_NE(listing.find(" " + std::to_string(f.bytes.size()) + " "), std::string::npos) << name << "\n" << listing;
    ASSERT_EQ(RunHostProgram("sh", {"-c", "isoinfo -J -x \"$0\" -i \"$1\" > \"$2\"", f.joliet, UnixPath(image),
                                    UnixPath(work + L"extracted")},
                             work),
              0u);
    EXPECT_TRUE(DataCdRead(work + L"extracted") == f.bytes) << f.joliet;
    ASSERT_EQ(RunHostProgram("sh", {"-c", "isoinfo -x \"$0\" -i \"$1\" > \"$2\"", f.primary, UnixPath(image),
                                    UnixPath(work + L"extracted")},
                             work),
              0u);
    EXPECT_TRUE(DataCdRead(work + L"extracted") == f.bytes) << f.primary;
  }
}

TEST(DataCdJourney, CancelAsksAndYesLeavesTheDiscBlank) {
  const std::wstring work = WorkFolder(L"data cd cancel");
  const std::wstring tone = MakeTone(work, 12);  // 2 MB: some 14 s at 1x
  const DataCdRecorder recorder(work + L"recorder");
  const StoreSnapshot store;
  StoreNumber(L"10489", 1);
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartDataCd(program, tone));
  HWND progress = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (progress = program.FindOwnWindow(kDataCdProgressTitle)) != nullptr; }))
      << program.Failure() << DataCdWindows(program);
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(recorder.File(L"disc.iso.writing~")); })) << program.Failure();
  // The time left (minutes:seconds, -1 unreadable) of the 14-second write counts down.
  auto remaining = [&] {
    wchar_t text[16] = {};
    GetDlgItemTextW(progress, kDataCdProgressRemaining, text, 16);
    int minutes = 0, seconds = 0;
    wchar_t end = 0;
    return std::swscanf(text, L"%d:%d%lc", &minutes, &seconds, &end) == 2 ? minutes * 60 + seconds : -1;
  };
  int left = -1;
  ASSERT_TRUE(program.WaitUntil([&] { return (left = remaining()) > 0; })) << program.Failure();
  EXPECT_LE(left, 14);
  EXPECT_TRUE(program.WaitUntil([&] { return remaining() >= 0 && remaining() < left; })) << "the time left stays at " << left;
  wchar_t step[64] = {};
  GetDlgItemTextW(progress, kDataCdProgressText, step, 64);
  EXPECT_STREQ(step, L"Writing the data...");
  auto question = [&]() -> HWND {
    HWND box = program.OpenBox();
    return box && box != progress && program.BoxText(box).find(L"Are you sure you want to cancel?") != std::wstring::npos
               ? box : nullptr;
  };
  program.ClickBoxButton(progress, IDCANCEL);
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (box = question()) != nullptr; })) << program.Failure();
  program.ClickBoxButton(box, IDNO);
  ASSERT_TRUE(program.WaitUntil([&] { return question() == nullptr; })) << program.Failure();
  EXPECT_TRUE(IsWindow(progress)) << "No cancels nothing";
  program.ClickBoxButton(progress, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return (box = question()) != nullptr; })) << program.Failure();
  program.ClickBoxButton(box, IDYES);
  ASSERT_TRUE(DataCdBurnEnded(program, [] { return true; })) << program.Failure();
  recorder.ExpectBlank();
  CloseDiscarding(program);
}

// The project rendered first ("Render the project in this format", a wave
// template, a path typed): the rendered movie goes onto the disc, its bytes
// those of the file the render left, as long as the project (sox's reading).
TEST(DataCdJourney, TheRenderedProjectIsWhatTheDiscHolds) {
  const std::wstring work = WorkFolder(L"data cd render");
  const std::wstring tone = MakeTone(work, 2);
  const DataCdRecorder recorder(work + L"recorder");
  const std::wstring movie = work + L"rendered movie.wav";
  DeleteFileW(movie.c_str());
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDataCdDialog(program, tone, &dialog));
  std::string seen;
  ASSERT_TRUE(ChooseItem(dialog, IDC_RENDER_FORMAT, L"Wave (Microsoft)", &seen)) << seen;
  ASSERT_TRUE(ChooseItem(dialog, IDC_RENDER_TEMPLATE, L"44,100 Hz, 16 Bit, Stereo", &seen)) << seen;
  SendMessageW(GetDlgItem(dialog, IDC_RENDER_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(movie.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_TRUE(DataCdBurnEnded(program, [&] { return FileExists(recorder.File(L"disc.iso")); }))
      << program.Failure() << DataCdWindows(program);
  CloseDiscarding(program);
  const std::wstring image = recorder.File(L"disc.iso");
  std::string out;
  ASSERT_EQ(IsoInfo({"-J", "-f"}, image, work, &out), 0u) << out;
  EXPECT_EQ(ListedLines(out), (std::set<std::string>{"/Autorun.inf", "/rendered_movie.wav", "/Help_me.htm"})) << out;
  ASSERT_EQ(RunHostProgram("sh", {"-c", "isoinfo -J -x /rendered_movie.wav -i \"$0\" > \"$1\"", UnixPath(image),
                                  UnixPath(work + L"extracted.wav")},
                           work),
            0u);
  const std::string burned = DataCdRead(work + L"extracted.wav");
  ASSERT_FALSE(burned.empty());
  EXPECT_TRUE(burned == DataCdRead(movie)) << "the disc's movie differs from the rendered file";
  ASSERT_EQ(RunHostProgram("soxi", {"-s", UnixPath(work + L"extracted.wav")}, work), 0u) << DataCdRead(work + L"peer.log");
  EXPECT_EQ(std::stol(DataCdRead(work + L"peer.log")), 2 * 44100L) << "samples of the 2-second project";
}

// File > Create CD, "CD-ROM with a movie file that plays when the disc is
// inserted", Next: the wizard hands over to the data CD's command, whose
// dialog burns the movie.
TEST(DataCdJourney, TheCreateCdWizardsDataCdBurnsThroughTheOptionsDialog) {
  const std::wstring work = WorkFolder(L"data cd wizard");
  const std::wstring tone = MakeTone(work, 1);
  const DataCdRecorder recorder(work + L"recorder");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnTone(program, tone));
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_CREATE_CD, 0);
  HWND sheet = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    return (sheet = program.FindOwnWindow(L"Create CD")) != nullptr || (sheet = program.FindOwnWindow(L"Make Movie")) != nullptr;
  })) << program.Failure();
  for (const int radio : {IDC_DISC_DATACD}) {
    HWND page = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      return page && GetDlgItem(page, radio) && IsWindowVisible(sheet);
    }, 10000)) << "no page with the radio " << radio << [&] {
      std::string ids;
      for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ids += " " + std::to_string(GetDlgCtrlID(c)) + (IsWindowEnabled(c) ? "" : "(off)") +
               (SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? "(on)" : "");
      return ids;
    }() << ":" << DataCdWindows(program) << " page "
        << Narrow(WindowText(page)) << (IsWindowVisible(sheet) ? "" : " (the sheet is hidden)");
    program.ClickBoxButton(page, radio);
    ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(GetDlgItem(page, radio), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  }
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kDataCdDialogTitle)) != nullptr; }))
      << program.Failure() << DataCdWindows(program);
  EXPECT_FALSE(IsWindowVisible(sheet)) << "the wizard closes as it hands over";
  ASSERT_NO_FATAL_FAILURE(AnswerDataCdDialog(program, dialog, tone, Erase::kAsStored));
  ASSERT_TRUE(DataCdBurnEnded(program, [&] { return FileExists(recorder.File(L"disc.iso")); }))
      << program.Failure() << DataCdWindows(program);
  CloseDiscarding(program);
  std::string out;
  ASSERT_EQ(IsoInfo({"-J", "-f"}, recorder.File(L"disc.iso"), work, &out), 0u) << out;
  EXPECT_NE(out.find("/my_tone.wav"), std::string::npos) << out;
}

// The disc in the recorder: a used rewritable one is erased and burned when
// the user asks for the erase, refused with the library's box (and kept as
// it was) when not; a disc too small for the movie is refused before the
// burn with the capacity check's box and stays blank, as does a disc whose
// write fails halfway (the library's box names the cause).
TEST(DataCdJourney, AUsedRewritableDiscIsErasedOnlyWhenAskedAndOthersStayAsTheyWere) {
  const std::wstring work = WorkFolder(L"data cd discs");
  const std::wstring tone = MakeTone(work, 2);
  const struct {
    const char* name;
    const char* state;
    Erase erase;
    const wchar_t* box;  // the box the burn ends with, or null
    bool burned;
  } cases[] = {
      {"used CD-RW, erase asked", "media=cd-rw\nblank=0\n", Erase::kOn, nullptr, true},
      {"used CD-RW, no erase", "media=cd-rw\nblank=0\n", Erase::kOff, L"is not blank", false},
      {"a disc of 100 sectors", "media=cd-r\nblank=1\nsectors=100\n", Erase::kAsStored, L"too large for the CD-R", false},
      {"a write failure halfway", "media=cd-r\nblank=1\nfail-at=50\n", Erase::kAsStored, L"Writing to the disc failed.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DataCdRecorder recorder(work + L"recorder");
    std::ofstream(recorder.File(L"drive.state").c_str(), std::ios::binary) << c.state;
    const std::string old = "an older disc's image";
    const bool used = std::string(c.state).find("blank=0") != std::string::npos;
    if (used) std::ofstream(recorder.File(L"disc.iso").c_str(), std::ios::binary) << old;
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartDataCd(program, tone, c.erase));
    if (c.box) {
      HWND box = nullptr;
      ASSERT_TRUE(program.WaitUntil([&] {
        box = program.OpenBox();
        return box && program.BoxText(box).find(c.box) != std::wstring::npos;
      }, kDataCdBurnTimeoutMs))
          << program.Failure() << DataCdWindows(program);
      program.ClickBoxButton(box, IDOK);
    }
    ASSERT_TRUE(DataCdBurnEnded(program, [&] { return !c.burned || DataCdRead(recorder.File(L"disc.iso")) != old; }))
        << program.Failure() << DataCdWindows(program);
    CloseDiscarding(program);
    if (c.burned) {
      std::string out;
      ASSERT_EQ(IsoInfo({"-J", "-f"}, recorder.File(L"disc.iso"), work, &out), 0u) << out;
      EXPECT_NE(out.find("/Autorun.inf"), std::string::npos) << out;
    } else if (used) {
      EXPECT_EQ(DataCdRead(recorder.File(L"disc.iso")), old) << "the used disc keeps what it holds";
    } else {
      recorder.ExpectBlank();
    }
  }
}

// Two recorders, the first unable to simulate a write: the remembered test
// write is cleared and grayed on it, offered again on the second.
TEST(DataCdJourney, ATestWriteIsOfferedOnlyWhereTheRecorderCanSimulate) {
  const std::wstring work = WorkFolder(L"data cd test write");
  const std::wstring tone = MakeTone(work, 1);
  const DataCdRecorder simulating(work + L"simulating");
  const std::wstring plain = work + L"plain";
  CreateDirectoryW(plain.c_str(), nullptr);
  std::ofstream((plain + L"\\drive.state").c_str(), std::ios::binary | std::ios::trunc) << "media=cd-r\nblank=1\ntest-write=0\n";
  SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", (plain + L";" + work + L"simulating").c_str());
  const StoreSnapshot store;
  StoreNumber(L"Test Write Before Burn", 1);
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDataCdDialog(program, tone, &dialog));
  HWND test = GetDlgItem(dialog, IDC_DATACD_TEST);
  auto offered = [&] { return IsWindowEnabled(test) != FALSE; };
  auto checked = [&] { return SendMessageW(test, BM_GETCHECK, 0, 0) == BST_CHECKED; };
  EXPECT_FALSE(offered());
  EXPECT_FALSE(checked()) << "the remembered test write is cleared where the recorder cannot make one";
  std::string seen;
  ASSERT_TRUE(ChooseItem(dialog, IDC_DATACD_RECORDER, L"simulating", &seen)) << seen;
  EXPECT_TRUE(program.WaitUntil([&] { return offered(); })) << "the second recorder can simulate";
  ASSERT_TRUE(ChooseItem(dialog, IDC_DATACD_RECORDER, L"plain", &seen)) << seen;
  EXPECT_TRUE(program.WaitUntil([&] { return !offered() && !checked(); }));
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(kDataCdDialogTitle); })) << program.Failure();
  simulating.ExpectBlank();
  CloseDiscarding(program);
}

}  // namespace
}  // namespace journey
