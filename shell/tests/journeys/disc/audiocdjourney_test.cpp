// Tools > Burn > Disc-at-Once Audio CD as a user burns a project to the
// image recorder: a project of sox's tone with two CD track regions (0-4 s
// and 4-9 s) is burned through the drive library's dialog. The image holds
// sox's 16-bit little-endian samples of the same audio after the first
// track's 2-second pregap, cd-info reads the cue sheet's tracks at the
// layout's sectors (150 and 450), cdrdao reads its table of contents and
// bchunk cuts tracks of sox's samples of the regions. Cancel asks first: No
// goes on, Yes ends the burn with the disc blank; a write failure halfway shows the library's error box with its
// cause and leaves the disc blank too. Laying the CD out from the events is
// one undo step that turns the ruler to CD time and lists the tracks in the
// Edit Details window. File > Extract Audio from CD rips a picked track of the
// burned disc into the project's media with sox's and cd-read's samples, and
// a track file ("TRACK01.CDA") opened goes through the save dialog.
// A burn asks before its dialog when media are offline; a remembered speed
// the recorder lacks opens the dialog on its slowest; a test write is offered
// only where the recorder can simulate and leaves the disc blank; test, then
// burn writes the disc once its test passed, and a Cancel in the test asks
// the test's question. The burn
// commands stop playback first. The tracks of both burns equal the engine's
// own mixdown, rendered by the program to a wave file. A double click on a
// track's start on the CD bar opens its properties, whose name and ISRC the
// saved project and the burned disc carry. The disc-at-once dialog comes up
// over the frame's busy overlay, which goes with it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <dbt.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/mixer/audioproperties.h"
#include "timeline/view/layout/timerulertext.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "shell/tests/journeys/timeline/rulerlabels.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbardialogs.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kAudioCdJourneyDialogTitle[] = L"Burn Disc-at-Once Audio CD";
constexpr wchar_t kProgressTitle[] = L"Disc Progress";
constexpr int kProgressText = 1494;     // the operation's step
constexpr int kProgressPercent = 1499;  // the meter's percentage
constexpr int kProgressRemaining = 1501;  // the time left
constexpr UINT kFrameAnswersMs = 5000;
constexpr int kSpeedCombo = 1003;
constexpr int64_t kSectorBytes = 2352;
constexpr int64_t kPregapSectors = 150;
constexpr int64_t kFirstTrackSectors = 300, kSecondTrackSectors = 375;  // 4 s and 5 s
constexpr DWORD kBurnTimeoutMs = 120000;
constexpr DWORD kSaveRetryMs = 10000;
constexpr int64_t kSecond = 10000000;


std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out << text;
}

// Sets the image recorder's folder for the programs this test starts.
class RecorderFolder {
 public:
  explicit RecorderFolder(const std::wstring& folder) : folder_(folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    // A blank disc: nothing of an earlier run's disc is left.
    for (const wchar_t* name : {L"disc.bin", L"disc.cue", L"disc.toc", L"disc.bin.writing~", L"disc.cue.writing~",
                                L"disc.toc.writing~", L"drive.state", L"Track01.cda", L"Track02.cda", L"Track03.cda"})
      DeleteFileW(File(name).c_str());
    SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", folder.c_str());
    // The burn dialogs open on the plain burn, as for a new user.
    for (const wchar_t* mode : {L"10496", L"10497", L"10688", L"10689"}) DeleteStored(mode);
  }
  ~RecorderFolder() { SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", nullptr); }
  std::wstring File(const wchar_t* name) const { return folder_ + L"\\" + name; }

 private:
  std::wstring folder_;
};

// sox's tone (440 Hz left, 660 Hz right, 9 s, 16-bit 44.1 kHz), opened by
// the program into a project, then given a 44.1 kHz mix and the two CD
// track regions here.
struct CdRegion {
  int64_t at, length;
  const wchar_t* name;
  bool index = false;  // a CD index marker (a point) rather than a track region
};
const std::vector<CdRegion> kTwoRegions = {{0, 4 * kSecond, L"One"}, {4 * kSecond, 5 * kSecond, L"Two"}};

void MakeProject(const std::wstring& work, std::wstring* projectPath, std::wstring* source,
                 const std::vector<CdRegion>& regions = kTwoRegions, const std::wstring& more = L"",
                 int seconds = 9) {
  *source = work + L"tone44.wav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(*source), "synth", std::to_string(seconds),
                                   "sine", "440", "sine", "660", "vol", "0.5"},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(*source) + (more.empty() ? L"" : L" " + Quoted(more)) + L" -SAVEAS:" + Quoted(made) +
                            L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_NE(project->audioProps, nullptr);
  project->audioProps->sampleRate = 44100;
  ASSERT_NE(project->cdTracks, nullptr);
  for (const CdRegion& r : regions) {
    _qzmarker* m = nullptr;
    ASSERT_EQ(Marker_Create(&m, r.at, r.length, r.index ? 0 : QZMARKER_F_REGION, r.name, nullptr), S_OK);
    if (r.index) {
      auto* extra = static_cast<QZCDTRACKEXTRA*>(std::calloc(1, sizeof(QZCDTRACKEXTRA)));
      ASSERT_NE(extra, nullptr);
      constexpr uint32_t kIndexMarkerFlag = 0x1;  // the CD data flag of an index marker
      extra->flags = kIndexMarkerFlag;
      m->tag = QZMARKER_TAG_CDTRACK;
      m->extra = extra;
      m->extraSize = sizeof(QZCDTRACKEXTRA);
    }
    ASSERT_EQ(QzList_InsertList(project->cdTracks, project->cdTracks->count, &m, 1), S_OK);
  }
  *projectPath = work + L"cd.tav";
  ASSERT_EQ(Project_SaveToPath(project, projectPath->c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

bool ChooseSpeed(HWND dialog, const std::wstring& speed) {
  HWND combo = GetDlgItem(dialog, kSpeedCombo);
  const LRESULT count = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
  for (int i = 0; i < count; ++i) {
    if (ComboItem(combo, i) != speed) continue;
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    return true;
  }
  return false;
}

// The burn has ended: `done` holds with no progress window and no box of the
// program, and still holds a moment later (a box the burn shows at its end
// may open just after its progress window closed).
constexpr DWORD kBurnSettledMs = 1000;
bool BurnEnded(RunningProgram& program, const std::function<bool()>& done, DWORD timeoutMs = kStepTimeoutMs) {
  DWORD since = 0;
  return program.WaitUntil([&] {
    if (!done() || program.FindOwnWindow(kProgressTitle) || program.OpenBox()) {
      since = 0;
      return false;
    }
    if (!since) since = GetTickCount();
    return GetTickCount() - since >= kBurnSettledMs;
  }, timeoutMs);
}

// The library's error box once it names `cause`, closed with OK; then the
// burn has ended.
void CloseTheLibrarysBox(RunningProgram& program, const wchar_t* cause) {
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(cause) != std::wstring::npos;
  }, kBurnTimeoutMs))
      << program.Failure();
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(BurnEnded(program, [] { return true; })) << program.Failure();
}

// The program started on the project, its whole command line done (the
// project, a time selection it sets) and the jobs all run after it: the disc
// commands are refused while a job runs, so one posted earlier is lost.
void StartOnProject(RunningProgram& program, const std::wstring& project, const std::wstring& more = L"") {
  ASSERT_TRUE(program.Start(Quoted(project) + more)) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  size_t done = 0;
  while (program.Notices()[done].code != NOTIFY_COMMAND_LINE_DONE) ++done;
  ASSERT_TRUE(program.WaitForStatus(L"Idle", done)) << program.Failure();
}

// The program with the project, the burn dialog open: Burn pressed at the speed.
void PressBurn(RunningProgram& program, const std::wstring& speed, UINT command, const wchar_t* title) {
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, command, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.FindOwnWindow(title);
    return dialog != nullptr;
  })) << program.Failure();
  ASSERT_TRUE(ChooseSpeed(dialog, speed));
  program.ClickBoxButton(dialog, IDOK);
}

void StartBurn(RunningProgram& program, const std::wstring& project, const std::wstring& speed,
               UINT command = CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, const wchar_t* title = kAudioCdJourneyDialogTitle,
               const std::wstring& more = L"") {
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project, more));
  ASSERT_NO_FATAL_FAILURE(PressBurn(program, speed, command, title));
}

void CloseWithoutSaving(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

void ExpectBlankDisc(const RecorderFolder& recorder) {
  for (const wchar_t* name : {L"disc.bin", L"disc.cue", L"disc.toc", L"disc.bin.writing~", L"disc.cue.writing~",
                              L"disc.toc.writing~", L"Track01.cda"})
    EXPECT_FALSE(FileExists(recorder.File(name))) << Narrow(name);
  EXPECT_EQ(ReadAll(recorder.File(L"drive.state")).find("blank=0"), std::string::npos);
}

// The LSN of each track in cd-info's track list, the lead-out's last.
std::vector<long> TrackLsns(const std::string& listing) {
  std::vector<long> lsns;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    int number = 0;
    char msf[16] = {};
    long lsn = -1;
    char type[16] = {};
    if (std::sscanf(line.c_str(), " %d: %15s %ld %15s", &number, msf, &lsn, type) == 4 &&
        (std::string(type) == "audio" || std::string(type) == "leadout"))
      lsns.push_back(lsn);
  }
  return lsns;
}

TEST(AudioCdJourney, DiscAtOnceWritesSoxsSamplesAtTheLayoutsSectors) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd burn");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
    ASSERT_TRUE(BurnEnded(program, [&] {
      return FileExists(recorder.File(L"disc.cue"));
    }, kBurnTimeoutMs))
        << program.Failure();
    CloseWithoutSaving(program);
  }
  // cd-info reads the tracks where the layout put them: after the 2-second pregap.
  const std::wstring cue = recorder.File(L"disc.cue"), bin = recorder.File(L"disc.bin");
  ASSERT_EQ(RunHostProgram("cd-info", {"--no-device-info", "--no-disc-mode", "--cue-file", UnixPath(cue)}, work), 0u)
      << ReadAll(work + L"peer.log");
  const std::string listing = ReadAll(work + L"peer.log");
  EXPECT_EQ(TrackLsns(listing),
            (std::vector<long>{kPregapSectors, kPregapSectors + kFirstTrackSectors,
                               kPregapSectors + kFirstTrackSectors + kSecondTrackSectors}))
      << listing;
  // cdrdao takes the table of contents beside it without a warning.
  const std::wstring toc = recorder.File(L"disc.toc");
  ASSERT_EQ(RunHostProgram("cdrdao", {"toc-info", UnixPath(toc)}, work), 0u) << ReadAll(work + L"peer.log");
  const std::string info = ReadAll(work + L"peer.log");
  EXPECT_NE(info.find("2 tracks, length 00:11:00, 825 blocks"), std::string::npos) << info;
  EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
  // The samples are sox's of the same audio, after 88,200 silent ones.
  const std::wstring reference = work + L"reference.raw";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                                   UnixPath(reference), "pad", "2", "0"},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  const std::string ours = ReadAll(bin), theirs = ReadAll(reference);
  ASSERT_EQ(ours.size(), size_t((kPregapSectors + kFirstTrackSectors + kSecondTrackSectors) * kSectorBytes));
  ASSERT_EQ(ours.size(), theirs.size());
  const auto* a = reinterpret_cast<const int16_t*>(ours.data());
  const auto* b = reinterpret_cast<const int16_t*>(theirs.data());
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < ours.size() / 2; ++i) {
    const int d = std::abs(int(a[i]) - int(b[i]));
    if (d > worst) worst = d, worstAt = i;
  }
  EXPECT_EQ(worst, 0) << "the largest difference from sox's samples, at sample value " << worstAt;
  for (size_t i = 0; i < size_t(88200 * 2); ++i) ASSERT_EQ(a[i], 0) << "the pregap is silent: value " << i;
  // bchunk cuts the two tracks at the cue sheet's starts: the regions' lengths
  // and sox's samples of each region.
  ASSERT_EQ(RunHostProgram("bchunk", {"-w", UnixPath(bin), UnixPath(cue), UnixPath(work + L"track")}, work), 0u)
      << ReadAll(work + L"peer.log");
  const size_t wavHeader = 44;
  const std::string first = ReadAll(work + L"track01.wav"), second = ReadAll(work + L"track02.wav");
  ASSERT_EQ(first.size(), size_t(kFirstTrackSectors * kSectorBytes) + wavHeader);
  ASSERT_EQ(second.size(), size_t(kSecondTrackSectors * kSectorBytes) + wavHeader);
  EXPECT_TRUE(first.compare(wavHeader, std::string::npos, theirs, size_t(kPregapSectors * kSectorBytes),
                            size_t(kFirstTrackSectors * kSectorBytes)) == 0)
      << "bchunk's first track differs from sox's samples of 0-4 s";
  EXPECT_TRUE(second.compare(wavHeader, std::string::npos, theirs,
                             size_t((kPregapSectors + kFirstTrackSectors) * kSectorBytes),
                             size_t(kSecondTrackSectors * kSectorBytes)) == 0)
      << "bchunk's second track differs from sox's samples of 4-9 s";
}

// A track of one second (regions 0-4, 4-5 and 5-9 s): with the strict Red
// Book verification on (a new user's setting) the burn stops before writing
// with the library's box naming the rule and the switch, and the disc stays
// blank; with it off (CD Settings, stored as 10698 = 0) the same disc is
// burned with its three tracks. The recorder the burn used is remembered.
TEST(AudioCdJourney, AShortTrackIsRefusedUnderStrictRedBookAndBurnedWithoutIt) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd red book");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(
      work, &project, &source, {{0, 4 * kSecond, L"One"}, {4 * kSecond, kSecond, L"Short"}, {5 * kSecond, 4 * kSecond, L"Three"}}));
  const RecorderFolder recorder(work + L"recorder");
  DeleteStored(L"10698");
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
    HWND box = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && program.BoxText(box).find(L"Red Book") != std::wstring::npos;
    }, kBurnTimeoutMs))
        << program.Failure();
    EXPECT_NE(program.BoxText(box).find(L"CD Settings"), std::wstring::npos) << Narrow(program.BoxText(box));
    program.ClickBoxButton(box, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return !program.OpenBox() && !program.FindOwnWindow(kProgressTitle); }))
        << program.Failure();
    ExpectBlankDisc(recorder);
    CloseWithoutSaving(program);
  }
  StoreNumber(L"10698", 0);
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
    ASSERT_TRUE(BurnEnded(program, [&] {
      return FileExists(recorder.File(L"disc.cue"));
    }, kBurnTimeoutMs))
        << program.Failure();
    CloseWithoutSaving(program);
  }
  DeleteStored(L"10698");
  EXPECT_EQ(StoredText(L"10492"), work + L"recorder") << "the recorder of the burn is remembered";
  const std::wstring cue = recorder.File(L"disc.cue");
  ASSERT_EQ(RunHostProgram("cd-info", {"--no-device-info", "--no-disc-mode", "--cue-file", UnixPath(cue)}, work), 0u)
      << ReadAll(work + L"peer.log");
  const std::string listing = ReadAll(work + L"peer.log");
  EXPECT_EQ(TrackLsns(listing), (std::vector<long>{kPregapSectors, kPregapSectors + 300, kPregapSectors + 375,
                                                    kPregapSectors + 675}))
      << listing;
}

ULONGLONG AudioCdJourneyWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Ctrl+S until the saved file holds what `holds` looks for. The file is read
// only once the program has written it, run its jobs and let the file go:
// reading it while the program saves would make that save fail. Keys typed
// while the command before them still runs can be lost on a loaded machine:
// Ctrl+S is typed again when a try sees no save.
bool SaveUntil(RunningProgram& program, const std::wstring& project, const std::function<bool()>& holds) {
  constexpr int kSaveTries = kStepTimeoutMs / kSaveRetryMs;
  for (int i = 0; i < kSaveTries; ++i) {
    const ULONGLONG before = AudioCdJourneyWriteTime(project);
    Sleep(20);  // a later write time
    const size_t from = program.Notices().size();
    program.PressKeys({VK_CONTROL, 'S'});
    const bool written = program.WaitUntil([&] {
      if (AudioCdJourneyWriteTime(project) == before || !program.HeardStatus(L"Idle", from) || program.OpenBox()) return false;
      HANDLE file = CreateFileW(project.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      CloseHandle(file);
      return true;
    }, kSaveRetryMs);
    if (written && holds()) return true;
    if (!written && program.Failure().rfind("timed out", 0) != 0) return false;  // a box or the end
  }
  return false;
}

// The samples of the project's mix as the program renders it to a wave file.
std::string EngineMixdown(const std::wstring& work, const std::wstring& project);

// The CD list of the saved file as (position, length) pairs; false until it opens.
bool SavedCdTracks(const std::wstring& path, std::vector<std::pair<int64_t, int64_t>>* tracks);

// The Project Media window's two files (sox's 9-second tone and a 3-second
// one, both on the timeline already) selected with a click and Shift+End,
// then "Add as CD Track" from the right-click menu with its key: the disc's
// layout gets one track per file from the cursor at 0, the second after the
// first and the 2-second gap between CD tracks, each the file's length; the
// files' audio lies under the tracks and the events that were there move on
// behind them; the ruler shows CD time. Saved with Ctrl+S; one Ctrl+Z takes
// the whole of it back.
TEST(AudioCdJourney, AddAsCdTrackLaysTheSelectedFilesOutWithTheGapBetween) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd add files");
  const std::wstring shortTone = work + L"short.wav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(shortTone), "synth", "3",
                                   "sine", "330", "vol", "0.5"},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source, {}, shortTone));
  const ProjectSeen before = ReadProject(project);
  ASSERT_EQ(before.events.size(), 2u);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND pool = program.FindChild(L"Tavro.MediaPoolParent");
    list = nullptr;
    for (HWND view = pool ? FindWindowExW(pool, nullptr, WC_LISTVIEWW, nullptr) : nullptr; view && !list;
         view = FindWindowExW(pool, view, WC_LISTVIEWW, nullptr))
      if (IsWindowVisible(view)) list = view;
    return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 2;
  })) << "the Project Media window shows the two files; " << program.Failure();
  RECT item{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, 0, &item));
  const POINT first{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  program.Click(list, first);
  program.PressKeys({VK_SHIFT, VK_END});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 2; }))
      << SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) << " selected; " << program.Failure();
  program.RightClick(list, first);
  ASSERT_TRUE(program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; })) << "no media menu";
  program.PressKeys({'C'});
  ASSERT_TRUE(program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) == nullptr; }));

  // Ctrl+S until the file holds the layout (the command may still be on its way).
  QZPROJECT* saved = nullptr;
  auto holdsLayout = [&] {
    if (saved) Project_Destroy(saved, TRUE, FALSE), saved = nullptr;
    if (FAILED(Project_OpenFromPath(project.c_str(), &saved, FALSE)) || !saved) return false;
    return saved->cdTracks && saved->cdTracks->count == 2;
  };
  ASSERT_TRUE(SaveUntil(program, project, holdsLayout)) << program.Failure();
  struct Placed {
    int64_t at, length;
    std::wstring name;
  };
  std::vector<Placed> tracks;
  for (int i = 0; i < saved->cdTracks->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(saved->cdTracks, i);
    tracks.push_back({m->position, m->length, m->name ? m->name : L""});
  }
  Project_Destroy(saved, TRUE, FALSE);
  // The two files in the pool's order, each its own length, 2 s between.
  const int64_t lengthOf[] = {tracks[0].name == L"short" ? 3 * kSecond : 9 * kSecond,
                              tracks[1].name == L"short" ? 3 * kSecond : 9 * kSecond};
  EXPECT_NE(tracks[0].name, tracks[1].name);
  EXPECT_TRUE((tracks[0].name == L"short" || tracks[0].name == L"tone44") &&
              (tracks[1].name == L"short" || tracks[1].name == L"tone44"))
      << Narrow(tracks[0].name) << ", " << Narrow(tracks[1].name);
  EXPECT_EQ(tracks[0].at, 0);
  EXPECT_EQ(tracks[0].length, lengthOf[0]);
  EXPECT_EQ(tracks[1].at, lengthOf[0] + 2 * kSecond);
  EXPECT_EQ(tracks[1].length, lengthOf[1]);
  const ProjectSeen after = ReadProject(project);
  EXPECT_EQ(after.timeFormat, kTimeFormatCdTime) << "the ruler shows CD time";
  ASSERT_EQ(after.events.size(), 4u);
  const int64_t added = lengthOf[0] + 2 * kSecond + lengthOf[1];
  std::vector<int64_t> starts, wanted{0, lengthOf[0] + 2 * kSecond};
  for (const EventSeen& e : before.events) wanted.push_back(e.start + added);
  for (const EventSeen& e : after.events) starts.push_back(e.start);
  std::sort(starts.begin(), starts.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(starts, wanted) << "the files' audio under the tracks, the earlier events after them";
  // One Ctrl+Z takes the tracks and the files' events back, the earlier events to their places.
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  std::vector<std::pair<int64_t, int64_t>> undone{{-1, -1}};
  ASSERT_TRUE(SaveUntil(program, project, [&] { return SavedCdTracks(project, &undone) && undone.empty(); }))
      << undone.size() << " tracks after the undo; " << program.Failure();
  const ProjectSeen restored = ReadProject(project);
  ASSERT_EQ(restored.events.size(), before.events.size());
  for (size_t i = 0; i < before.events.size(); ++i) EXPECT_EQ(restored.events[i].start, before.events[i].start) << i;
  CloseWithoutSaving(program);
}

// The notice the system sends every top-level window when a device (a
// disc) comes or goes, to the program's windows.
void BroadcastDeviceChange(const RunningProgram& program) {
  struct Target {
    DWORD process;
  } target{GetProcessId(program.Process())};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == reinterpret_cast<Target*>(context)->process)
          PostMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&target));
}

// No disc in the recorder: the library asks for one, again after a Retry
// with the drive still empty; once the disc is in (the state file says so)
// the system's notice of it burns it.
TEST(AudioCdJourney, WithoutADiscTheLibraryAsksUntilOneIsInserted) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd no disc");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=none\n");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
  HWND box = nullptr;
  auto asking = [&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"Insert a blank disc") != std::wstring::npos;
  };
  ASSERT_TRUE(program.WaitUntil(asking)) << program.Failure();
  // Retry with the drive still empty asks again.
  const HWND first = box;
  program.ClickBoxButton(box, IDRETRY);
  ASSERT_TRUE(program.WaitUntil([&] { return asking() && box != first; })) << program.Failure();
  EXPECT_FALSE(FileExists(recorder.File(L"disc.bin.writing~")));
  // The disc put in: the system's notice to the program's windows ends the
  // question without a click, and the disc is burned.
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\n");
  ASSERT_TRUE(BurnEnded(program, [&] {
    BroadcastDeviceChange(program);
    return FileExists(recorder.File(L"disc.cue"));
  }, kBurnTimeoutMs))
      << program.Failure();
  EXPECT_NE(ReadAll(recorder.File(L"drive.state")).find("blank=0"), std::string::npos);
  CloseWithoutSaving(program);
}

// The speed chosen for a burn is the one the dialog offers in the next run
// of the program.
TEST(AudioCdJourney, TheChosenSpeedIsRememberedAcrossRuns) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd speed");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=cd-rw\nblank=1\n");
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"8x"));
    ASSERT_TRUE(BurnEnded(program, [&] {
      return FileExists(recorder.File(L"disc.cue"));
    }, kBurnTimeoutMs))
        << program.Failure();
    CloseWithoutSaving(program);
  }
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kAudioCdJourneyDialogTitle)) != nullptr; }))
      << program.Failure();
  HWND speeds = GetDlgItem(dialog, kSpeedCombo);
  EXPECT_EQ(ComboItem(speeds, static_cast<int>(SendMessageW(speeds, CB_GETCURSEL, 0, 0))), L"8x");
  // Back to the fastest for the journeys after this one.
  ASSERT_TRUE(ChooseSpeed(dialog, L"Max"));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_TRUE(BurnEnded(program, [] { return true; }, kBurnTimeoutMs))
      << program.Failure();
  CloseWithoutSaving(program);
}

// Track-at-once burns one track from the disc's start: with a loop region of
// 1-5 s (from 1 s, 4 s long) the dialog offers the region alone (checked)
// and the disc holds sox's samples of those four seconds, 300 sectors;
// without a selection it holds the whole 9-second mix, 675 sectors. shntool
// reads bchunk's cut of the track as that length to the CD frame, on a
// sector boundary.
TEST(AudioCdJourney, TrackAtOnceBurnsTheMixOrTheLoopRegionAsOneTrack) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const struct {
    const wchar_t* selection;
    int from, seconds;
    const char* length;
  } kCases[] = {{L" -TIMESELECT:1;4", 1, 4, "0:04.00"}, {L"", 0, 9, "0:09.00"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(Narrow(c.selection));
    const std::wstring work = WorkFolder(L"audio cd track at once");
    std::wstring project, source;
    ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
    const RecorderFolder recorder(work + L"recorder");
    {
      RunningProgram program;
      ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max", CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD,
                                        L"Burn Track-at-Once Audio CD", c.selection));
      ASSERT_TRUE(BurnEnded(program, [&] {
        return FileExists(recorder.File(L"disc.cue"));
      }, kBurnTimeoutMs))
          << program.Failure();
      CloseWithoutSaving(program);
    }
    EXPECT_EQ(ReadAll(recorder.File(L"disc.cue")), "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    const std::wstring reference = work + L"reference.raw";
    ASSERT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                                     UnixPath(reference), "trim", std::to_string(c.from), std::to_string(c.seconds)},
                             work),
              0u)
        << ReadAll(work + L"peer.log");
    const std::string ours = ReadAll(recorder.File(L"disc.bin")), theirs = ReadAll(reference);
    ASSERT_EQ(ours.size(), size_t(c.seconds * 75 * kSectorBytes));
    EXPECT_TRUE(ours == theirs) << "the track differs from sox's samples of the mix";
    // The null test: the track less the engine's own mixdown of the same
    // stretch leaves nothing.
    constexpr size_t kBytesPerSecond = 44100 * 4;
    const std::string mix = EngineMixdown(work, project);
    ASSERT_GE(mix.size(), size_t(c.from + c.seconds) * kBytesPerSecond);
    const auto* track = reinterpret_cast<const int16_t*>(ours.data());
    const auto* mixed = reinterpret_cast<const int16_t*>(mix.data() + c.from * kBytesPerSecond);
    int residue = 0;
    for (size_t i = 0; i < ours.size() / 2; ++i) residue = std::max(residue, std::abs(int(track[i]) - int(mixed[i])));
    EXPECT_EQ(residue, 0) << "the largest sample left by the null test against the mixdown";
    ASSERT_EQ(RunHostProgram("bchunk", {"-w", UnixPath(recorder.File(L"disc.bin")), UnixPath(recorder.File(L"disc.cue")),
                                        UnixPath(work + L"track")},
                             work),
              0u)
        << ReadAll(work + L"peer.log");
    ASSERT_EQ(RunHostProgram("shntool", {"len", UnixPath(work + L"track01.wav")}, work), 0u)
        << ReadAll(work + L"peer.log");
    // The file's line: its length, then "---" where the CD checks find no
    // fault (a length off a sector boundary shows a "b").
    const std::string listing = ReadAll(work + L"peer.log");
    std::istringstream lines(listing);
    std::string line, length, size, unit, cdr;
    while (std::getline(lines, line))
      if (line.find("track01.wav") != std::string::npos) std::istringstream(line) >> length >> size >> unit >> cdr;
    EXPECT_EQ(length, c.length) << listing;
    EXPECT_EQ(cdr, "---") << listing;
  }
}

// A burn with the project's file shown in the Trimmer: the Trimmer puts its
// file away while the burn reads it and shows it again after; the disc holds
// sox's samples of the whole file.
TEST(AudioCdJourney, TheTrimmersFileIsPutAwayForTheBurnAndShownAgainAfter) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd over trimmer");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
    HWND strip = ShowTrimmerWithFile(program, source);
    ASSERT_NE(strip, nullptr) << "the file is not in the Trimmer: " << program.Failure();
    ASSERT_NO_FATAL_FAILURE(
        PressBurn(program, L"Max", CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, L"Burn Track-at-Once Audio CD"));
    ASSERT_TRUE(BurnEnded(program, [&] { return FileExists(recorder.File(L"disc.cue")); }, kBurnTimeoutMs))
        << program.Failure();
    ASSERT_TRUE(WaitForTrimmerToShow(program, source, &strip));
    CloseWithoutSaving(program);
  }
  const std::wstring reference = work + L"reference.raw";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                                   UnixPath(reference)},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  EXPECT_TRUE(ReadAll(recorder.File(L"disc.bin")) == ReadAll(reference)) << "the track differs from sox's samples";
}

TEST(AudioCdJourney, CancelAsksAndYesLeavesTheDiscBlank) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd cancel");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  RunningProgram program;
  // At 1x the 11-second disc takes 11 seconds: time for the user to press Cancel.
  ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"1x"));
  HWND progress = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (progress = program.FindOwnWindow(kProgressTitle)) != nullptr; }))
      << program.Failure();
  // The burn is a job on a thread of its own: its percentage advances in the
  // window while the frame still answers its messages.
  auto percent = [&] {
    wchar_t text[16] = {};
    GetDlgItemTextW(progress, kProgressPercent, text, 16);
    return _wtoi(text);
  };
  // The time left as minutes:seconds of the 11-second write, -1 when unreadable.
  auto remaining = [&] {
    wchar_t text[16] = {};
    GetDlgItemTextW(progress, kProgressRemaining, text, 16);
    int minutes = 0, seconds = 0;
    wchar_t end = 0;
    return std::swscanf(text, L"%d:%d%lc", &minutes, &seconds, &end) == 2 ? minutes * 60 + seconds : -1;
  };
  int seen = 0;
  ASSERT_TRUE(program.WaitUntil([&] { return (seen = percent()) > 0; })) << program.Failure();
  const int left = remaining();
  ASSERT_GT(left, 0);
  EXPECT_LE(left, 11);
  ASSERT_TRUE(program.WaitUntil([&] { return percent() > seen; })) << "the meter stays at " << seen << " %";
  ASSERT_TRUE(program.WaitUntil([&] { return remaining() >= 0 && remaining() < left; }))
      << "the time left stays at " << left << " s";
  wchar_t step[64] = {};
  GetDlgItemTextW(progress, kProgressText, step, 64);
  EXPECT_STREQ(step, L"Writing the tracks...");
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kFrameAnswersMs, &answer), 0)
      << "the frame does not answer while the burn runs";
  auto question = [&]() -> HWND {
    HWND box = program.OpenBox();
    return box && box != progress && program.BoxText(box).find(L"Are you sure you want to cancel?") != std::wstring::npos
               ? box : nullptr;
  };
  // No: the burn goes on.
  program.ClickBoxButton(progress, IDCANCEL);
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (box = question()) != nullptr; })) << program.Failure();
  program.ClickBoxButton(box, IDNO);
  ASSERT_TRUE(program.WaitUntil([&] { return question() == nullptr; })) << program.Failure();
  EXPECT_TRUE(IsWindow(progress)) << "No cancels nothing";
  EXPECT_TRUE(FileExists(recorder.File(L"disc.bin.writing~")));
  // Yes: the burn ends and the disc stays blank.
  program.ClickBoxButton(progress, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return (box = question()) != nullptr; })) << program.Failure();
  program.ClickBoxButton(box, IDYES);
  ASSERT_TRUE(BurnEnded(program, [] { return true; }))
      << program.Failure();
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
}

TEST(AudioCdJourney, AWriteFailureHalfwayShowsTheCauseAndLeavesTheDiscBlank) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd write failure");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\nfail-at=50\n");
  const std::string saved = ReadAll(project);
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"Writing to the disc failed.") != std::wstring::npos;
  }, kBurnTimeoutMs))
      << program.Failure();
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !program.OpenBox(); })) << program.Failure();
  ExpectBlankDisc(recorder);
  // The project is as it was: closing asks nothing, and its file is untouched.
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_TRUE(ReadAll(project) == saved) << "the project file changed";
}

// The recorder's disc holds as many sectors as its state file says: the
// two tracks' 825 sectors (the pregap with them) fit a disc of 825 and are
// burned; a disc of 824 is refused before writing with the library's box
// naming the cause, and stays blank.
TEST(AudioCdJourney, ADiscTooSmallForTheImageIsRefusedAndStaysBlank) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const struct {
    const char* sectors;
    bool fits;
  } kCases[] = {{"824", false}, {"825", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sectors);
    const std::wstring work = WorkFolder(L"audio cd capacity");
    std::wstring project, source;
    ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
    const RecorderFolder recorder(work + L"recorder");
    WriteText(recorder.File(L"drive.state"), std::string("media=cd-r\nblank=1\nsectors=") + c.sectors + "\n");
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
    if (c.fits) {
      ASSERT_TRUE(BurnEnded(program, [&] { return FileExists(recorder.File(L"disc.cue")); }, kBurnTimeoutMs))
          << program.Failure();
      EXPECT_EQ(ReadAll(recorder.File(L"disc.bin")).size(), size_t(825 * kSectorBytes));
    } else {
      // The program's own check refuses it before the burn starts.
      ASSERT_NO_FATAL_FAILURE(CloseTheLibrarysBox(program, L"The estimated file size is too large for the CD-R."));
      ExpectBlankDisc(recorder);
    }
    CloseWithoutSaving(program);
  }
}

// A drive that cannot say how much its disc holds: the disc is taken for
// one of 359,998 sectors, so a mix of 81 minutes (a second of the tone at
// 81:00) does not fit and is refused before anything is written.
TEST(AudioCdJourney, ADriveThatCannotSayItsCapacityRefusesAMixLongerThanTheDisc) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd unknown capacity");
  std::wstring made, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &made, &source));
  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &opened, FALSE)));
  QZTRACK* track = nullptr;
  for (int t = 0; t < Project_GetTrackCount(opened) && !track; ++t)
    if (Project_GetTrackAt(opened, t)->type == QZTRACK_AUDIO) track = Project_GetTrackAt(opened, t);
  ASSERT_NE(track, nullptr);
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  ASSERT_NE(first->activeTake, nullptr);
  constexpr int64_t kLateAt = 81 * 60 * kSecond;
  QZEVENT* late = nullptr;
  ASSERT_EQ(Track_AddEvent(&late, opened, track, kLateAt, kSecond), S_OK);
  QZTAKE pattern{};
  pattern.length = kSecond;
  ASSERT_TRUE(SUCCEEDED(Event_AddTake(opened, late, first->activeTake->media, &pattern, TRUE, TRUE)));
  const std::wstring project = work + L"long.tav";
  ASSERT_EQ(Project_SaveToPath(opened, project.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(opened, TRUE, FALSE);
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\nsectors=unknown\n");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max", CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD,
                                    L"Burn Track-at-Once Audio CD"));
  ASSERT_NO_FATAL_FAILURE(CloseTheLibrarysBox(program, L"The estimated file size is too large for the CD-R."));
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
}

// The tone's event cut into three: 0-5 s, 5-8 s and 10-12 s, no CD layout.
void MakeEventsProject(const std::wstring& work, std::wstring* path) {
  std::wstring made, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &made, &source));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  _qzmarker::MarkerListDeleteAll(project->cdTracks);
  QZTRACK* track = nullptr;
  for (int t = 0; t < Project_GetTrackCount(project) && !track; ++t)
    if (Project_GetTrackAt(project, t)->type == QZTRACK_AUDIO) track = Project_GetTrackAt(project, t);
  ASSERT_NE(track, nullptr);
  ASSERT_GT(track->events->count, 0);
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  ASSERT_NE(first->activeTake, nullptr);
  QZMEDIA* media = first->activeTake->media;
  first->length = 5 * kSecond;
  first->activeTake->length = 5 * kSecond;
  for (const auto& [at, length] : {std::pair<int64_t, int64_t>{5, 3}, {10, 2}}) {
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project, track, at * kSecond, length * kSecond), S_OK);
    QZTAKE pattern{};
    pattern.offset = at * kSecond;
    pattern.length = length * kSecond;
    ASSERT_TRUE(SUCCEEDED(Event_AddTake(project, event, media, &pattern, TRUE, TRUE)));
  }
  *path = work + L"events.tav";
  ASSERT_EQ(Project_SaveToPath(project, path->c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}


// The samples of the project's mix as the program renders it to a wave file.
std::string EngineMixdown(const std::wstring& work, const std::wstring& project);

// The CD list of the saved file as (position, length) pairs; false until it opens.
bool SavedCdTracks(const std::wstring& path, std::vector<std::pair<int64_t, int64_t>>* tracks) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  tracks->clear();
  for (int i = 0; project->cdTracks && i < project->cdTracks->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(project->cdTracks, i);
    tracks->push_back({m->position, m->length});
  }
  Project_Destroy(project, TRUE, FALSE);
  return true;
}


bool SaveAndReadCdTracks(RunningProgram& program, const std::wstring& path,
                         std::vector<std::pair<int64_t, int64_t>>* tracks) {
  return SaveUntil(program, path, [&] { return SavedCdTracks(path, tracks); });
}

// Tools > Burn Disc > Lay Out Audio CD: events at 0-5, 5-8 and 10-12 s give
// the tracks 0-8 s and 10-12 s, the ruler turns to CD time and the open
// Edit Details window lists the two tracks; one Ctrl+Z takes the whole
// layout back.
TEST(AudioCdJourney, LayOutAudioCdMakesOneTrackPerStretchInOneUndoStep) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd layout");
  std::wstring project;
  ASSERT_NO_FATAL_FAILURE(MakeEventsProject(work, &project));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  // View > Edit Details on the CD track list (empty for now).
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_EDIT_DETAILS, 0);
  HWND details = nullptr, grid = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    details = FindProgramWindow(program, L"Tavro.Class.EditDetails");
    grid = details ? FindDescendant(details, L"Tavro.Class.DetailsGrid") : nullptr;
    return grid && IsWindowVisible(grid);
  })) << "no Edit Details window; " << program.Failure();
  std::string seen;
  ASSERT_TRUE(ChooseItem(details, 1210, L"Audio CD Track List", &seen)) << seen;
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_LAY_OUT_AUDIO_CD, 0);
  std::vector<std::pair<int64_t, int64_t>> tracks;
  ASSERT_TRUE(SaveAndReadCdTracks(program, project, &tracks)) << program.Failure();
  EXPECT_EQ(tracks, (std::vector<std::pair<int64_t, int64_t>>{{0, 8 * kSecond}, {10 * kSecond, 2 * kSecond}}));
  EXPECT_EQ(ReadProject(project).timeFormat, kTimeFormatCdTime) << "the ruler shows CD time";
  std::vector<std::wstring> rows;
  EXPECT_TRUE(program.WaitUntil([&] { return (rows = CopiedDetailsLines(grid)).size() == 3; }))
      << rows.size() << " lines in Edit Details; " << program.Failure();
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  ASSERT_TRUE(SaveAndReadCdTracks(program, project, &tracks)) << program.Failure();
  EXPECT_TRUE(tracks.empty()) << tracks.size() << " tracks after the undo";
  CloseWithoutSaving(program);
}

// Markers at 0, 60 and 120 s of a 130-second tone and no CD layout: the
// layout from markers (its command, which no menu shows) gives tracks at
// 2, 60 and 120 s, each to the next one's start and the last to the end,
// and one Ctrl+Z takes them all back.
TEST(AudioCdJourney, TheLayoutFromMarkersStartsATrackAtEachInOneUndoStep) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd from markers");
  std::wstring made, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &made, &source, {}, L"", 130));
  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &opened, FALSE)));
  ASSERT_NE(opened->markers, nullptr);
  for (int64_t at : {0, 60, 120}) {
    _qzmarker* m = nullptr;
    ASSERT_EQ(Marker_Create(&m, at * kSecond, 0, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(opened->markers, opened->markers->count, &m, 1), S_OK);
  }
  const std::wstring project = work + L"markers.tav";
  ASSERT_EQ(Project_SaveToPath(opened, project.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(opened, TRUE, FALSE);
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_CD_TRACKS_FROM_MARKERS, 0);
  std::vector<std::pair<int64_t, int64_t>> tracks;
  ASSERT_TRUE(SaveUntil(program, project, [&] { return SavedCdTracks(project, &tracks) && !tracks.empty(); }))
      << program.Failure();
  EXPECT_EQ(tracks, (std::vector<std::pair<int64_t, int64_t>>{
                        {2 * kSecond, 58 * kSecond}, {60 * kSecond, 60 * kSecond}, {120 * kSecond, 10 * kSecond}}));
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  ASSERT_TRUE(SaveAndReadCdTracks(program, project, &tracks)) << program.Failure();
  EXPECT_TRUE(tracks.empty()) << tracks.size() << " tracks after the undo";
  CloseWithoutSaving(program);
  DeleteFileW(source.c_str());
}

// ---- extraction from the image recorder's disc ----

constexpr wchar_t kExtractTitle[] = L"Extract Audio from CD";
constexpr int kTrackList = 1010;
constexpr size_t kWavHeaderBytes = 44;

// The program with the project, once its disc-at-once burn of the two
// tracks is on the image recorder.
void BurnTheDisc(RunningProgram& program, const std::wstring& project, const RecorderFolder& recorder) {
  ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
  ASSERT_TRUE(BurnEnded(program, [&] {
    return FileExists(recorder.File(L"Track02.cda"));
  }, kBurnTimeoutMs))
      << program.Failure();
}

// sox's 16-bit samples of the source from `from` seconds, `seconds` long.
std::string SoxSamples(const std::wstring& work, const std::wstring& source, int from, int seconds) {
  const std::wstring raw = work + L"sox " + std::to_wstring(from) + L".raw";
  EXPECT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                                   UnixPath(raw), "trim", std::to_string(from), std::to_string(seconds)},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  return ReadAll(raw);
}

// The samples of the project's mix as File > Render As writes them from the
// command line (the 44.1 kHz, 16-bit stereo wave template): the wave file's
// data chunk.
std::string EngineMixdown(const std::wstring& work, const std::wstring& project) {
  const std::wstring out = work + L"mixdown.wav";
  DeleteFileW(out.c_str());
  RunningProgram renderer;
  renderer.AllowBoxes(true);
  renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_TRUE(renderer.Start(Quoted(project) + L" -RENDERAS " + Quoted(out + L"|44,100 Hz, 16 Bit, Stereo, PCM") +
                             L" -EXIT"))
      << renderer.Failure();
  EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  const std::string wave = ReadAll(out);
  for (size_t at = 12; at + 8 <= wave.size();) {
    const uint32_t size = uint32_t(uint8_t(wave[at + 4])) | uint32_t(uint8_t(wave[at + 5])) << 8 |
                          uint32_t(uint8_t(wave[at + 6])) << 16 | uint32_t(uint8_t(wave[at + 7])) << 24;
    if (wave.compare(at, 4, "data") == 0) return wave.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  ADD_FAILURE() << "no wave data in the render of " << Narrow(project) << " (" << wave.size() << " bytes)";
  return std::string();
}

// cd-read's audio sectors of the disc, read through its cue sheet.
std::string DiscSectors(const std::wstring& work, const RecorderFolder& recorder, long first, long count) {
  const std::wstring raw = work + L"cd-read " + std::to_wstring(first) + L".raw";
  EXPECT_EQ(RunHostProgram("cd-read", {"--no-header", "--mode", "audio", "--cue-file", UnixPath(recorder.File(L"disc.cue")),
                                       "--start", std::to_string(first), "--number", std::to_string(count),
                                       "--output-file", UnixPath(raw)},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  return ReadAll(raw);
}

// The paths of the saved project's media, once the file holds one ending in `name`.
bool SavedMediaHolds(RunningProgram& program, const std::wstring& project, const std::wstring& name,
                     std::wstring* found) {
  auto holds = [&] {
    QZPROJECT* saved = nullptr;
    if (FAILED(Project_OpenFromPath(project.c_str(), &saved, FALSE)) || !saved) return false;
    struct Look {
      const std::wstring* name;
      std::wstring* found;
    } look{&name, found};
    Project_GetMediaList(saved)->ForEach(
        [](QZMEDIA* media, void* context) {
          auto* l = static_cast<Look*>(context);
          const std::wstring path = media->path;
          if (path.size() >= l->name->size() &&
              _wcsicmp(path.c_str() + path.size() - l->name->size(), l->name->c_str()) == 0)
            *l->found = path;
        },
        &look);
    Project_Destroy(saved, TRUE, FALSE);
    return !found->empty();
  };
  return SaveUntil(program, project, holds);
}

// The files of an earlier run in the project's media folder beside it,
// where extracted tracks go: gone, so that the tracks take their own names.
void EmptyMediaFolder(const std::wstring& work) {
  const std::wstring folder = work + L"Media\\";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool Checked(HWND list, int item) {
  const LRESULT state = SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK);
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

// File > Extract Audio from CD on the disc just burned (tracks 0-4 s and
// 4-9 s of sox's tone), taken out first: the dialog shows no track until the
// disc is back and the system says so; then both tracks checked; a click on
// the first one's check box unchecks it, and Extract rips the second into the
// project's extraction folder under its automatic name (Preferences say no
// save dialog, 10509), adds it to the project's media and opens the
// Project Media window. The file's samples are sox's of 4-9 s of the source
// and cd-read's of the disc's sectors 450-824.
TEST(AudioCdJourney, ExtractAudioFromCdRipsThePickedTrackIntoTheProjectsMedia) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd extract");
  EmptyMediaFolder(work);
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  StoreNumber(L"10509", 1);
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(BurnTheDisc(program, project, recorder));
  // The disc taken out: the dialog has nothing to extract until it is back
  // in and the system says so (WM_DEVICECHANGE).
  const std::string written = ReadAll(recorder.File(L"drive.state"));
  WriteText(recorder.File(L"drive.state"), "media=none\n");
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_EXTRACT_AUDIO_FROM_CD, 0);
  HWND dialog = nullptr, list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.FindOwnWindow(kExtractTitle);
    list = dialog ? GetDlgItem(dialog, kTrackList) : nullptr;
    return list != nullptr;
  })) << program.Failure();
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "no disc, nothing to extract";
  WriteText(recorder.File(L"drive.state"), written);
  PostMessageW(dialog, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 2; }))
      << "the dialog lists the disc's two tracks; " << program.Failure();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
  EXPECT_TRUE(Checked(list, 0) && Checked(list, 1)) << "every track is checked at first";
  // A click on the first row's check box, at the row's left end.
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, 0, &row));
  constexpr int kCheckBoxMiddle = 8;
  const LPARAM at = MAKELPARAM(row.left + kCheckBoxMiddle, (row.top + row.bottom) / 2);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(program.WaitUntil([&] { return !Checked(list, 0); })) << "the click unchecks the first track";
  EXPECT_TRUE(Checked(list, 1));
  // Extract, pressed again until the dialog has taken it.
  ASSERT_TRUE(program.WaitUntil([&] {
    if (HWND open = program.FindOwnWindow(kExtractTitle)) program.ClickBoxButton(open, IDOK);
    return !program.FindOwnWindow(kExtractTitle) && !program.OpenBox();
  }))
      << program.Failure() << (program.FindOwnWindow(kExtractTitle) ? " the dialog is still open" : "")
      << (program.OpenBox() ? " a box: " + Narrow(WindowText(program.OpenBox()) + L": " + program.BoxText(program.OpenBox())) : "");
  std::wstring wav;
  // The file is named by the track's number and the title the burn gave it.
  ASSERT_TRUE(SavedMediaHolds(program, project, L"\\02 Two.wav", &wav)) << program.Failure();
  // The unchecked track was not extracted.
  const std::wstring folder = wav.substr(0, wav.find_last_of(L'\\') + 1);
  EXPECT_FALSE(FileExists(folder + L"01 One.wav"));
  EXPECT_TRUE(program.FindChild(L"Tavro.MediaPoolParent") != nullptr) << "the Project Media window is open";
  CloseWithoutSaving(program);
  DeleteStored(L"10509");
  const std::string file = ReadAll(wav);
  const size_t data = size_t(kSecondTrackSectors * kSectorBytes);
  ASSERT_EQ(file.size() >= kWavHeaderBytes + data, true) << file.size();
  const std::string samples = file.substr(kWavHeaderBytes, data);
  EXPECT_TRUE(samples == SoxSamples(work, source, 4, 5)) << "the track's samples are sox's of 4-9 s of the source";
  EXPECT_TRUE(samples == DiscSectors(work, recorder, long(kPregapSectors + kFirstTrackSectors), long(kSecondTrackSectors)))
      << "and cd-read's of the disc's sectors";
  DeleteFileW(wav.c_str());
}

// The disc's first track file opened as "TRACK01.CDA" (handed to the
// running program as a second instance would): the save dialog offers the
// track's WAV; "first.mp3" typed is written as first.wav, which opens into
// the project with sox's samples of the first four seconds.
TEST(AudioCdJourney, OpeningACdTrackFileExtractsItThroughTheSaveDialog) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd track file");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  DeleteStored(L"10509");
  const std::wstring typed = work + L"first.mp3", written = work + L"first.wav";
  DeleteFileW(written.c_str());
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(BurnTheDisc(program, project, recorder));
  EXPECT_EQ(program.HandOver(Quoted(recorder.File(L"TRACK01.CDA"))), 0u) << program.Failure();
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
  })) << "the save dialog; " << program.Failure()
       << (program.OpenBox() ? " a box: " + Narrow(WindowText(program.OpenBox()) + L": " + program.BoxText(program.OpenBox())) : "");
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  EXPECT_NE(WindowText(name).find(L"01 One"), std::wstring::npos) << Narrow(WindowText(name));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
  ASSERT_TRUE(program.WaitUntil([&] { return WindowText(name) == typed; })) << Narrow(WindowText(name));
  // Save, pressed again until the dialog has taken it.
  ASSERT_TRUE(program.WaitUntil([&] {
    if (IsWindow(dialog)) program.ClickBoxButton(dialog, IDOK);
    return !IsWindow(dialog);
  })) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(written) && !program.OpenBox(); }))
      << program.Failure() << (program.OpenBox() ? " a box: " + Narrow(program.BoxText(program.OpenBox())) : "");
  std::wstring opened;
  ASSERT_TRUE(SavedMediaHolds(program, project, L"\\first.wav", &opened))
      << program.Failure() << (program.OpenBox() ? " a box: " + Narrow(WindowText(program.OpenBox()) + L": " + program.BoxText(program.OpenBox())) : "");
  CloseWithoutSaving(program);
  EXPECT_FALSE(FileExists(typed)) << "the name typed with .mp3 is written as .wav";
  const std::string file = ReadAll(written);
  const size_t data = size_t(kFirstTrackSectors * kSectorBytes);
  ASSERT_EQ(file.size() >= kWavHeaderBytes + data, true) << file.size();
  EXPECT_TRUE(file.compare(kWavHeaderBytes, data, SoxSamples(work, source, 0, 4)) == 0)
      << "the track's samples are sox's of the first four seconds";
}

// Three tracks (0-4, 4-8 and 8-13 s of a 13-second tone) with index
// markers at 1 s and 9 s, burned disc-at-once: cd-info reads the tracks at
// 150, 450 and 750, the cue sheet has each index point at its sector,
// cdrdao reads the table of contents without a warning, bchunk cuts tracks
// of sox's samples and of the engine's own mixdown of the project (given the
// sheet without the later index points, which it would take for the tracks'
// starts). The
// third track extracted with "CD Write regions when extracting" on holds
// sox's samples of 8-13 s and cd-read's of the disc's sectors 750-1124, its
// index point a region 75 sectors in.
TEST(AudioCdJourney, IndexMarkersBecomeIndexPointsOfTheDiscAndRegionsOfTheExtractedTrack) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd indices");
  EmptyMediaFolder(work);
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source,
                                      {{0, 4 * kSecond, L"One"}, {kSecond, 0, nullptr, true},
                                       {4 * kSecond, 4 * kSecond, L"Two"}, {8 * kSecond, 5 * kSecond, L"Three"},
                                       {9 * kSecond, 0, nullptr, true}},
                                      L"", 13));
  const RecorderFolder recorder(work + L"recorder");
  StoreNumber(L"10509", 1);
  StoreNumber(L"10844", 1);
  std::wstring wav;
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
    ASSERT_TRUE(BurnEnded(program, [&] {
      return FileExists(recorder.File(L"Track03.cda"));
    }, kBurnTimeoutMs))
        << program.Failure();
    PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_EXTRACT_AUDIO_FROM_CD, 0);
    HWND dialog = nullptr, list = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      dialog = program.FindOwnWindow(kExtractTitle);
      list = dialog ? GetDlgItem(dialog, kTrackList) : nullptr;
      return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 3;
    })) << program.Failure();
    for (int row = 0; row < 2; ++row) {
      RECT bounds{LVIR_BOUNDS, 0, 0, 0};
      ASSERT_TRUE(program.AskRect(list, LVM_GETITEMRECT, row, &bounds));
      constexpr int kCheckBoxMiddle = 8;
      const LPARAM at = MAKELPARAM(bounds.left + kCheckBoxMiddle, (bounds.top + bounds.bottom) / 2);
      PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageW(list, WM_LBUTTONUP, 0, at);
      ASSERT_TRUE(program.WaitUntil([&] { return !Checked(list, row); })) << row;
    }
    ASSERT_TRUE(program.WaitUntil([&] {
      if (HWND open = program.FindOwnWindow(kExtractTitle)) program.ClickBoxButton(open, IDOK);
      return !program.FindOwnWindow(kExtractTitle) && !program.OpenBox();
    })) << program.Failure();
    ASSERT_TRUE(SavedMediaHolds(program, project, L"\\03 Three.wav", &wav)) << program.Failure();
    CloseWithoutSaving(program);
  }
  DeleteStored(L"10509");
  DeleteStored(L"10844");
  const std::wstring cue = recorder.File(L"disc.cue");
  ASSERT_EQ(RunHostProgram("cd-info", {"--no-device-info", "--no-disc-mode", "--cue-file", UnixPath(cue)}, work), 0u)
      << ReadAll(work + L"peer.log");
  EXPECT_EQ(TrackLsns(ReadAll(work + L"peer.log")), (std::vector<long>{150, 450, 750, 1125}));
  const std::string sheet = ReadAll(cue);
  const size_t two = sheet.find("TRACK 02"), three = sheet.find("TRACK 03");
  ASSERT_TRUE(two != std::string::npos && three != std::string::npos) << sheet;
  EXPECT_NE(sheet.substr(0, two).find("INDEX 02 00:03:00"), std::string::npos) << sheet;
  EXPECT_NE(sheet.substr(three).find("INDEX 02 00:11:00"), std::string::npos) << sheet;
  ASSERT_EQ(RunHostProgram("cdrdao", {"toc-info", UnixPath(recorder.File(L"disc.toc"))}, work), 0u)
      << ReadAll(work + L"peer.log");
  EXPECT_EQ(ReadAll(work + L"peer.log").find("WARNING"), std::string::npos) << ReadAll(work + L"peer.log");
  // The disc's samples are sox's of the tone after 88,200 silent ones, and
  // bchunk cuts the three tracks to sox's samples of each region (given the
  // sheet without the tracks' later index points, which it would take for
  // their starts).
  const std::string bin = ReadAll(recorder.File(L"disc.bin"));
  ASSERT_EQ(bin.size(), size_t(1125 * kSectorBytes));
  constexpr size_t kPregapBytes = 88200 * 4;
  EXPECT_GE(bin.find_first_not_of('\0'), kPregapBytes) << "the pregap is silent";
  EXPECT_TRUE(bin.compare(kPregapBytes, std::string::npos, SoxSamples(work, source, 0, 13)) == 0)
      << "the disc after its pregap differs from sox's samples of the tone";
  std::istringstream lines(sheet);
  std::string line, startsOnly;
  while (std::getline(lines, line))
    if (line.find("INDEX ") == std::string::npos || line.find("INDEX 01 ") != std::string::npos) startsOnly += line + "\n";
  WriteText(work + L"starts.cue", startsOnly);
  ASSERT_EQ(RunHostProgram("bchunk", {"-w", UnixPath(recorder.File(L"disc.bin")), UnixPath(work + L"starts.cue"),
                                      UnixPath(work + L"track")},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  const struct {
    const wchar_t* file;
    int from, seconds;
  } kTracks[] = {{L"track01.wav", 0, 4}, {L"track02.wav", 4, 4}, {L"track03.wav", 8, 5}};
  // The engine's own 44.1 kHz mixdown of the project, rendered by the program
  // to a wave file: the tracks hold its samples too.
  const std::string mix = EngineMixdown(work, project);
  constexpr size_t kBytesPerSecond = 44100 * 4;
  ASSERT_EQ(mix.size(), 13 * kBytesPerSecond) << "the mixdown of the 13-second project";
  for (const auto& t : kTracks) {
    const std::string cut = ReadAll(work + t.file), sox = SoxSamples(work, source, t.from, t.seconds);
    ASSERT_EQ(cut.size(), kWavHeaderBytes + sox.size()) << Narrow(t.file);
    EXPECT_TRUE(cut.compare(kWavHeaderBytes, std::string::npos, sox) == 0) << Narrow(t.file) << " differs from sox's samples";
    EXPECT_TRUE(cut.compare(kWavHeaderBytes, std::string::npos, mix, t.from * kBytesPerSecond,
                            t.seconds * kBytesPerSecond) == 0)
        << Narrow(t.file) << " differs from the engine's mixdown";
  }
  // The extracted track: sox's samples of 8-13 s, its index point a region.
  const std::string file = ReadAll(wav);
  const size_t data = size_t(375 * kSectorBytes);
  ASSERT_GE(file.size(), kWavHeaderBytes + data);
  EXPECT_TRUE(file.compare(kWavHeaderBytes, data, SoxSamples(work, source, 8, 5)) == 0);
  EXPECT_TRUE(file.compare(kWavHeaderBytes, data, DiscSectors(work, recorder, 750, 375)) == 0);
  const size_t cuePoints = file.find("cue ", kWavHeaderBytes + data);
  ASSERT_NE(cuePoints, std::string::npos) << "the index points as cue points";
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 | uint32_t(uint8_t(file[at + 2])) << 16 |
           uint32_t(uint8_t(file[at + 3])) << 24;
  };
  ASSERT_EQ(u32(cuePoints + 8), 2u) << "INDEX 01 and INDEX 02";
  constexpr size_t kCuePointBytes = 24, kSampleOffsetAt = 20;
  EXPECT_EQ(u32(cuePoints + 12 + kSampleOffsetAt), 0u);
  EXPECT_EQ(u32(cuePoints + 12 + kCuePointBytes + kSampleOffsetAt), 75u * 588u) << "one second into the track";
  EXPECT_NE(file.find("rgn ", cuePoints), std::string::npos) << "as regions";
  DeleteFileW(wav.c_str());
}

// The burn dialog opened from Tools > Burn on the project, with no answer
// given yet.
HWND OpenBurnDialog(RunningProgram& program) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, 0);
  HWND dialog = nullptr;
  program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kAudioCdJourneyDialogTitle)) != nullptr; });
  return dialog;
}

// A write speed remembered from another drive (12x, which the recorder does
// not offer) opens the burn dialog on its last speed, the slowest.
TEST(AudioCdJourney, ARememberedSpeedTheRecorderLacksOffersItsLastSpeed) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd lacking speed");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  StoreNumber(L"10489", 12);
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  HWND dialog = OpenBurnDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  HWND speeds = GetDlgItem(dialog, kSpeedCombo);
  const int count = static_cast<int>(SendMessageW(speeds, CB_GETCOUNT, 0, 0));
  ASSERT_GT(count, 1);
  EXPECT_EQ(SendMessageW(speeds, CB_GETCURSEL, 0, 0), count - 1);
  EXPECT_EQ(ComboItem(speeds, count - 1), L"1x");
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(kAudioCdJourneyDialogTitle); })) << program.Failure();
  DeleteStored(L"10489");
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
}

// The tone moved away and left offline when the project opens: each burn
// (disc-at-once, track-at-once, the data CD) asks first whether to go on
// without it; No ends the command before its dialog (nothing burned, no
// error box), Yes goes on to the burn dialog. Extraction asks nothing.
TEST(AudioCdJourney, AnOfflineMediumIsAskedAboutBeforeTheBurnDialog) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd offline");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const std::wstring away = work + L"away.wav";
  DeleteFileW(away.c_str());
  ASSERT_TRUE(MoveFileW(source.c_str(), away.c_str()));
  const RecorderFolder recorder(work + L"recorder");
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  HWND missing = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLeaveAll)) != nullptr; }))
      << program.Failure();
  HWND leaveAll = GetDlgItem(missing, kMissingLeaveAll);
  RECT r{};
  GetClientRect(leaveAll, &r);
  program.Click(leaveAll, POINT{r.right / 4, r.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return IsDlgButtonChecked(missing, kMissingLeaveAll) == BST_CHECKED; }));
  program.ClickBoxButton(missing, IDOK);
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  size_t done = 0;
  while (program.Notices()[done].code != NOTIFY_COMMAND_LINE_DONE) ++done;
  ASSERT_TRUE(program.WaitForStatus(L"Idle", done)) << program.Failure();

  auto question = [&]() -> HWND {
    HWND box = program.OpenBox();
    return box && program.BoxText(box).find(L"Some media is offline.") != std::wstring::npos ? box : nullptr;
  };
  // Each burn asks; extraction burns nothing and asks nothing.
  const struct {
    UINT command;
    const wchar_t* title;
    bool asks;
  } kCommands[] = {{CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, kAudioCdJourneyDialogTitle, true},
                   {CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, L"Burn Track-at-Once Audio CD", true},
                   {CMD_TOOLS_BURN_MULTIMEDIA_CD, L"Burn a Data CD", true},
                   {CMD_FILE_EXTRACT_AUDIO_FROM_CD, kExtractTitle, false}};
  for (const auto& c : kCommands) {
    SCOPED_TRACE(Narrow(c.title));
    HWND box = nullptr;
    if (c.asks) {
      PostMessageW(program.Frame(), WM_COMMAND, c.command, 0);
      ASSERT_TRUE(program.WaitUntil([&] { return (box = question()) != nullptr; })) << program.Failure();
      EXPECT_NE(program.BoxText(box).find(L"Are you sure you want to continue?"), std::wstring::npos)
          << Narrow(program.BoxText(box));
      program.ClickBoxButton(box, IDNO);
      // No: the command ends there, a user's cancel, with no box after it.
      ASSERT_TRUE(program.WaitUntil([&] { return question() == nullptr; })) << program.Failure();
      Sleep(kBurnSettledMs);
      EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
      EXPECT_EQ(program.FindOwnWindow(c.title), nullptr) << "No opens no burn dialog";
      ExpectBlankDisc(recorder);
    }
    // Yes: the command's dialog comes next (at once where nothing is asked).
    PostMessageW(program.Frame(), WM_COMMAND, c.command, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      if ((box = question()) != nullptr) {
        EXPECT_TRUE(c.asks) << "asked about offline media";
        program.ClickBoxButton(box, IDYES);
        Sleep(kInputStepMs);
        return false;
      }
      return (dialog = program.FindOwnWindow(c.title)) != nullptr;
    })) << program.Failure();
    program.ClickBoxButton(dialog, IDCANCEL);
    ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(c.title); })) << program.Failure();
  }
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
  DeleteFileW(away.c_str());
}

// The burn dialog's mode follows the recorder: one that cannot simulate a
// write (its state file says test-write=0) has the two test modes grayed and
// the plain burn chosen; one that can burns a test only at 4x, its progress
// showing the test's steps, and the disc stays blank.
constexpr int kModeBurn = 1120, kModeTestThenBurn = 1123, kModeTestOnly = 1125;

TEST(AudioCdJourney, ATestWriteIsOfferedWhereTheRecorderCanSimulateAndWritesNothing) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd test write");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\ntest-write=0\n");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  HWND dialog = OpenBurnDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kModeTestThenBurn)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kModeTestOnly)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kModeBurn), BST_CHECKED);
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(kAudioCdJourneyDialogTitle); })) << program.Failure();

  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\n");
  ASSERT_NE(dialog = OpenBurnDialog(program), nullptr) << program.Failure();
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kModeTestOnly)));
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kModeTestThenBurn)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kModeBurn), BST_CHECKED) << "a burn is not a test until asked";
  program.ClickBoxButton(dialog, kModeTestOnly);
  // The radios are one group: the burn's is cleared as the test's is chosen.
  ASSERT_TRUE(program.WaitUntil([&] {
    return IsDlgButtonChecked(dialog, kModeTestOnly) == BST_CHECKED &&
           IsDlgButtonChecked(dialog, kModeBurn) == BST_UNCHECKED;
  })) << program.Failure();
  ASSERT_TRUE(ChooseSpeed(dialog, L"4x"));
  program.ClickBoxButton(dialog, IDOK);
  HWND progress = nullptr;
  std::wstring step;
  ASSERT_TRUE(program.WaitUntil([&] {
    progress = program.FindOwnWindow(kProgressTitle);
    wchar_t text[64] = {};
    if (progress) GetDlgItemTextW(progress, kProgressText, text, 64);
    step = text;
    return step == L"Test-writing the tracks...";
  })) << Narrow(step) << "; " << program.Failure();
  ASSERT_TRUE(BurnEnded(program, [] { return true; }, kBurnTimeoutMs)) << program.Failure();
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
}

// The step the open progress window shows, empty without one.
std::wstring ProgressStep(RunningProgram& program) {
  HWND progress = program.FindOwnWindow(kProgressTitle);
  wchar_t text[64] = {};
  if (progress) GetDlgItemTextW(progress, kProgressText, text, 64);
  return text;
}

// Test, then burn, at 1x (11 seconds a pass): a Cancel during the test asks
// the test's question, not the burn's, and No goes on; once the test passed
// the disc is written, with sox's samples of the audio after the pregap.
TEST(AudioCdJourney, TestThenBurnWritesTheDiscAfterItsTestAndCancelAsksTheTestsQuestion) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd test then burn");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\n");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  HWND dialog = OpenBurnDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  program.ClickBoxButton(dialog, kModeTestThenBurn);
  ASSERT_TRUE(program.WaitUntil([&] { return IsDlgButtonChecked(dialog, kModeTestThenBurn) == BST_CHECKED; }))
      << program.Failure();
  ASSERT_TRUE(ChooseSpeed(dialog, L"1x"));
  program.ClickBoxButton(dialog, IDOK);
  std::wstring step;
  ASSERT_TRUE(program.WaitUntil([&] { return (step = ProgressStep(program)) == L"Test-writing the tracks..."; }))
      << Narrow(step) << "; " << program.Failure();
  HWND progress = program.FindOwnWindow(kProgressTitle);
  ASSERT_NE(progress, nullptr);
  // The window shows its step, meter, percentage and Cancel.
  constexpr int kProgressMeter = 1498;
  for (int id : {kProgressText, kProgressMeter, kProgressPercent, int(IDCANCEL)})
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(progress, id))) << "control " << id << " is hidden";
  program.ClickBoxButton(progress, IDCANCEL);
  HWND box = nullptr;
  std::wstring question;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    if (!box || box == progress) return false;
    question = program.BoxText(box);
    return !question.empty();
  })) << program.Failure();
  EXPECT_NE(question.find(L"Canceling during a test burn"), std::wstring::npos) << Narrow(question);
  EXPECT_EQ(question.find(L"unusable CD"), std::wstring::npos) << "the burn's question in a test: " << Narrow(question);
  program.ClickBoxButton(box, IDNO);
  EXPECT_FALSE(FileExists(recorder.File(L"disc.bin.writing~"))) << "the test writes nothing";
  ASSERT_TRUE(program.WaitUntil([&] { return (step = ProgressStep(program)) == L"Writing the tracks..."; },
                                kBurnTimeoutMs))
      << "no burn after the test: " << Narrow(step) << "; " << program.Failure();
  ASSERT_TRUE(BurnEnded(program, [&] { return FileExists(recorder.File(L"disc.cue")); }, kBurnTimeoutMs))
      << program.Failure();
  CloseWithoutSaving(program);

  const std::wstring reference = work + L"reference.raw";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                                   UnixPath(reference), "pad", "2", "0"},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  const std::string ours = ReadAll(recorder.File(L"disc.bin")), theirs = ReadAll(reference);
  ASSERT_EQ(ours.size(), size_t((kPregapSectors + kFirstTrackSectors + kSecondTrackSectors) * kSectorBytes));
  EXPECT_TRUE(ours == theirs) << "the burned disc differs from sox's samples of the audio after the pregap";
}

// A burn dialog of Tools > Burn opened on the project, with no answer given.
HWND OpenDialog(RunningProgram& program, UINT command, const wchar_t* title) {
  PostMessageW(program.Frame(), WM_COMMAND, command, 0);
  HWND dialog = nullptr;
  program.WaitUntil([&] { return (dialog = program.FindOwnWindow(title)) != nullptr; });
  return dialog;
}

// The burn mode whose radio the dialog shows checked, 0 for none.
int CheckedMode(HWND dialog) {
  for (int mode : {kModeBurn, kModeTestThenBurn, kModeTestOnly})
    if (IsDlgButtonChecked(dialog, mode) == BST_CHECKED) return mode;
  return 0;
}

void CancelDialog(RunningProgram& program, HWND dialog, const wchar_t* title) {
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(title); })) << program.Failure();
}

// The program started on the project, boxes allowed, and the disc-at-once
// burn dialog opened from its command.
void StartOnTheDiscAtOnceDialog(RunningProgram& program, const std::wstring& project, HWND* dialog) {
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  *dialog = OpenDialog(program, CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, kAudioCdJourneyDialogTitle);
  ASSERT_NE(*dialog, nullptr) << program.Failure();
}

// Each audio CD burn dialog opens, in the next run of the program, on the
// burn mode its last burn took: a test only burned from the disc-at-once
// dialog is its mode again, while the track-at-once dialog keeps its own; a
// mode chosen and then cancelled is not kept; a recorder that cannot
// simulate clears the remembered test, and the dialog opens on the plain
// burn afterwards even for one that can.
TEST(AudioCdJourney, EachBurnDialogOpensOnTheModeItsLastBurnTook) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd remembered mode");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  constexpr wchar_t kTrackAtOnceTitle[] = L"Burn Track-at-Once Audio CD";
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\n");
  {
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnTheDiscAtOnceDialog(program, project, &dialog));
    EXPECT_EQ(CheckedMode(dialog), kModeBurn);
    program.ClickBoxButton(dialog, kModeTestOnly);
    ASSERT_TRUE(program.WaitUntil([&] { return CheckedMode(dialog) == kModeTestOnly; })) << program.Failure();
    ASSERT_TRUE(ChooseSpeed(dialog, L"Max"));
    program.ClickBoxButton(dialog, IDOK);
    ASSERT_TRUE(BurnEnded(program, [] { return true; }, kBurnTimeoutMs)) << program.Failure();
    ExpectBlankDisc(recorder);

    ASSERT_NE(dialog = OpenDialog(program, CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, kTrackAtOnceTitle), nullptr)
        << program.Failure();
    EXPECT_EQ(CheckedMode(dialog), kModeBurn) << "the track-at-once dialog has a mode of its own";
    program.ClickBoxButton(dialog, kModeTestThenBurn);
    ASSERT_TRUE(program.WaitUntil([&] { return CheckedMode(dialog) == kModeTestThenBurn; })) << program.Failure();
    ASSERT_NO_FATAL_FAILURE(CancelDialog(program, dialog, kTrackAtOnceTitle));
    CloseWithoutSaving(program);
  }
  EXPECT_EQ(StoredNumber(L"10688"), 1);
  EXPECT_NE(StoredNumber(L"10689"), 1) << "a test only burns nothing after its test";
  {
    RunningProgram program;
    HWND dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnTheDiscAtOnceDialog(program, project, &dialog));
    EXPECT_EQ(CheckedMode(dialog), kModeTestOnly) << "the last burn's mode";
    ASSERT_NO_FATAL_FAILURE(CancelDialog(program, dialog, kAudioCdJourneyDialogTitle));
    ASSERT_NE(dialog = OpenDialog(program, CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, kTrackAtOnceTitle), nullptr)
        << program.Failure();
    EXPECT_EQ(CheckedMode(dialog), kModeBurn) << "a cancelled choice is not kept";
    ASSERT_NO_FATAL_FAILURE(CancelDialog(program, dialog, kTrackAtOnceTitle));

    WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\ntest-write=0\n");
    ASSERT_NE(dialog = OpenDialog(program, CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, kAudioCdJourneyDialogTitle), nullptr)
        << program.Failure();
    EXPECT_EQ(CheckedMode(dialog), kModeBurn);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kModeTestOnly)));
    ASSERT_NO_FATAL_FAILURE(CancelDialog(program, dialog, kAudioCdJourneyDialogTitle));
    CloseWithoutSaving(program);
  }
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\n");
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnTheDiscAtOnceDialog(program, project, &dialog));
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kModeTestOnly)));
  EXPECT_EQ(CheckedMode(dialog), kModeBurn) << "the recorder without test writes cleared the remembered test";
  ASSERT_NO_FATAL_FAILURE(CancelDialog(program, dialog, kAudioCdJourneyDialogTitle));
  CloseWithoutSaving(program);
  for (const wchar_t* mode : {L"10496", L"10497", L"10688", L"10689"}) DeleteStored(mode);
}

// Whether the timeline plays, as the program tells its preview's state.
bool TimelinePlays(RunningProgram& program) {
  const std::vector<uint8_t> data = program.AskPreviewPicture();
  PreviewPictureHeader head{};
  if (data.size() < sizeof(head)) return false;
  std::memcpy(&head, data.data(), sizeof(head));
  return head.playing != 0;
}

// The project playing (Space): each burn command (the data CD's too) and
// the extraction stop it before their dialogs open; the dialog closed with Cancel, nothing is
// burned.
TEST(AudioCdJourney, TheDiscCommandsStopPlaybackBeforeTheirDialogs) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd stops playback");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  const struct {
    UINT command;
    const wchar_t* title;
  } kBurns[] = {{CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, kAudioCdJourneyDialogTitle},
                {CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, L"Burn Track-at-Once Audio CD"},
                {CMD_FILE_EXTRACT_AUDIO_FROM_CD, kExtractTitle},
                {CMD_TOOLS_BURN_MULTIMEDIA_CD, L"Burn a Data CD"}};
  for (const auto& burn : kBurns) {
    SCOPED_TRACE(Narrow(burn.title));
    program.PressKeys({VK_HOME});
    program.PressKeys({VK_SPACE});
    ASSERT_TRUE(program.WaitUntil([&] { return TimelinePlays(program); })) << program.Failure();
    PostMessageW(program.Frame(), WM_COMMAND, burn.command, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (dialog = program.FindOwnWindow(burn.title)) != nullptr; }))
        << program.Failure();
    // The command asks the transport to stop before it opens the dialog;
    // the engine's answer reaches the frame through the dialog's own loop.
    EXPECT_TRUE(program.WaitUntil([&] { return !TimelinePlays(program) || !IsWindow(dialog); }) && IsWindow(dialog))
        << "the timeline still plays under the burn dialog";
    program.ClickBoxButton(dialog, IDCANCEL);
    ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(burn.title); })) << program.Failure();
    EXPECT_FALSE(TimelinePlays(program));
  }
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
}

// No disc, and the user gives up (Cancel on the question): the burn ends
// there with no progress window and no further box, the disc slot empty.
TEST(AudioCdJourney, GivingUpOnTheMissingDiscEndsTheBurnQuietly) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd no disc given up");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=none\n");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
  HWND box = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && program.BoxText(box).find(L"Insert a blank disc") != std::wstring::npos;
  })) << program.Failure();
  program.ClickBoxButton(box, IDCANCEL);
  ASSERT_TRUE(BurnEnded(program, [] { return true; })) << program.Failure();
  EXPECT_EQ(program.FindOwnWindow(kAudioCdJourneyDialogTitle), nullptr);
  for (const wchar_t* name : {L"disc.bin", L"disc.cue", L"disc.bin.writing~"})
    EXPECT_FALSE(FileExists(recorder.File(name))) << Narrow(name);
  EXPECT_EQ(ReadAll(recorder.File(L"drive.state")), "media=none\n") << "the drive is left as it was";
  CloseWithoutSaving(program);
}

// A used disc in the recorder (an older image of another disc on it): a
// rewritable one is erased and burned with the project, a write-once one is
// refused with the library's box and keeps what it holds.
TEST(AudioCdJourney, AUsedRewritableDiscIsErasedAndAUsedWriteOnceDiscKeptAsItIs) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd used discs");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const std::string older(3 * kSectorBytes, 'x');
  const std::string olderCue = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n";
  const struct {
    const char* media;
    const wchar_t* folder;
    bool burned;
  } kDiscs[] = {{"cd-rw", L"recorder rw", true}, {"cd-r", L"recorder r", false}};
  for (const auto& disc : kDiscs) {
    SCOPED_TRACE(disc.media);
    const RecorderFolder recorder(work + disc.folder);
    WriteText(recorder.File(L"drive.state"), std::string("media=") + disc.media + "\nblank=0\n");
    WriteText(recorder.File(L"disc.bin"), older);
    WriteText(recorder.File(L"disc.cue"), olderCue);
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartBurn(program, project, L"Max"));
    if (disc.burned) {
      ASSERT_TRUE(BurnEnded(program, [&] { return ReadAll(recorder.File(L"disc.bin")).size() != older.size(); },
                            kBurnTimeoutMs))
          << program.Failure();
      EXPECT_EQ(ReadAll(recorder.File(L"disc.bin")).size(),
                size_t((kPregapSectors + kFirstTrackSectors + kSecondTrackSectors) * kSectorBytes));
      EXPECT_NE(ReadAll(recorder.File(L"disc.cue")).find("TRACK 02 AUDIO"), std::string::npos);
      EXPECT_NE(ReadAll(recorder.File(L"drive.state")).find("media=cd-rw"), std::string::npos);
    } else {
      ASSERT_NO_FATAL_FAILURE(CloseTheLibrarysBox(program, L"cannot be written again"));
      EXPECT_TRUE(ReadAll(recorder.File(L"disc.bin")) == older) << "the write-once disc was written or erased";
      EXPECT_EQ(ReadAll(recorder.File(L"disc.cue")), olderCue);
    }
    CloseWithoutSaving(program);
  }
}

// The saved CD list's names and ISRCs, item by item; false until the file opens.
struct CdItemSeen {
  std::wstring name, isrc;
  bool operator==(const CdItemSeen& o) const { return name == o.name && isrc == o.isrc; }
};
bool SavedCdNames(const std::wstring& path, std::vector<CdItemSeen>* items) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  items->clear();
  for (int i = 0; project->cdTracks && i < project->cdTracks->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(project->cdTracks, i);
    const auto* extra = static_cast<const QZCDTRACKEXTRA*>(m->extra);
    items->push_back({m->name ? m->name : L"", extra ? extra->isrc : L""});
  }
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

// The picture of a window as a 24-bit bitmap file, for a person to look at.
void WriteBitmap(const std::wstring& path, const Picture& picture) {
  const int rowBytes = (picture.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = picture.width;
  info.biHeight = picture.height;  // bottom row first, as every reader takes it
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + rowBytes * picture.height;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  for (int y = picture.height - 1; y >= 0; --y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t rgb = picture.pixels[size_t(y) * picture.width + x];
      row[3 * x] = char(rgb & 0xFF), row[3 * x + 1] = char((rgb >> 8) & 0xFF), row[3 * x + 2] = char(rgb >> 16);
    }
    bytes += row;
  }
  WriteBytes(path, bytes);
}

constexpr wchar_t kTrackViewJourneyClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kCdTrackDialogTitle[] = L"PQ item properties";
constexpr wchar_t kIsrcRefusal[] = L"The ISRC must be 12 characters";
constexpr wchar_t kNewIsrc[] = L"USS1Z9900001";

// A double click on the second CD track's start on the timeline's CD bar
// opens its properties; a new name and ISRC typed into it with the keys (a
// wrong ISRC first, which OK refuses with the dialog's message, the dialog
// staying up) and OK: the saved project holds them, a disc-at-once burn's
// cue sheet and its table of contents as cdrdao reads it carry the ISRC on
// that track, and one Ctrl+Z brings the old name and the empty ISRC back.
TEST(AudioCdJourney, TheTrackPropertiesFromTheCdBarNameTheTrackAndItsIsrcOnTheDisc) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd track properties");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  HWND strip = program.FindChild(kTrackViewJourneyClass);
  ASSERT_NE(strip, nullptr);
  // Where the bar shows the second track's start, as the strip lays it out.
  RECT start{};
  ASSERT_TRUE(program.WaitUntil([&] {
    start = RECT{1, 0, 0, 0};
    return program.AskRect(strip, kMsgPaneItemRect, kPaneCdBar, &start);
  })) << "the CD bar does not show the second track; " << program.Failure();
  program.AllowBoxes(true);  // the properties dialog is a box to the waits
  HWND dialog = nullptr;
  // A loaded machine can lose a click of the two: the double click is made
  // again, a fresh one, when no dialog came of it.
  constexpr int kDoubleClickTries = 3;
  constexpr DWORD kDialogWaitMs = 10000;
  for (int i = 0; i < kDoubleClickTries && !dialog; ++i) {
    Sleep(GetDoubleClickTime() + 50);
    program.DoubleClick(strip, POINT{(start.left + start.right) / 2, (start.top + start.bottom) / 2});
    program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kCdTrackDialogTitle)) != nullptr; }, kDialogWaitMs);
  }
  ASSERT_NE(dialog, nullptr) << "no properties dialog from the double click; " << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowVisible(dialog) && GetForegroundWindow() == dialog; }));
  EXPECT_EQ(WindowText(FindControl(dialog, kCdDialogName)), L"Two");
  // What the user sees: the dialog's own controls drawn, in a picture a
  // person can open (the work folder's "track properties.bmp").
  Picture look;
  ASSERT_TRUE(AskWindowPicture(program, dialog, &look)) << program.Failure();
  WriteBitmap(work + L"track properties.bmp", look);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(look.width, client.right);
  EXPECT_EQ(look.height, client.bottom);
  const size_t background = look.Count(look.pixels.empty() ? 0 : look.pixels[0]);
  EXPECT_LT(background, look.pixels.size() * 9 / 10) << "the dialog shows little but its background";
  EXPECT_GT(look.Count(0x000000) + look.Count(0xFFFFFF), look.pixels.size() / 20) << "no text or edit fields drawn";
  // Alt+N and Alt+I reach the fields by their labels' keys.
  program.PressKeysHere({VK_MENU, 'N'});
  TypeOverField(L"Overture");
  program.PressKeysHere({VK_MENU, 'I'});
  TypeOverField(L"US12");
  program.PressKeysHere({VK_RETURN});
  HWND refusal = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    refusal = program.OpenBox();
    return refusal && refusal != dialog && program.BoxText(refusal).find(kIsrcRefusal) != std::wstring::npos;
  })) << "no refusal of the ISRC; " << program.Failure();
  program.ClickBoxButton(refusal, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(refusal) || !IsWindowVisible(refusal); }));
  EXPECT_TRUE(IsWindowVisible(dialog)) << "the refused OK closed the dialog";
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == dialog; }));
  program.PressKeysHere({VK_MENU, 'I'});
  TypeOverField(kNewIsrc);
  program.PressKeysHere({VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) << program.Failure();
  program.AllowBoxes(false);
  const std::vector<CdItemSeen> before = {{L"One", L""}, {L"Two", L""}},
                                after = {{L"One", L""}, {L"Overture", kNewIsrc}};
  std::vector<CdItemSeen> items;
  ASSERT_TRUE(SaveUntil(program, project, [&] { return SavedCdNames(project, &items) && items == after; }))
      << "the saved list: " << items.size() << " items, the second " << Narrow(items.size() > 1 ? items[1].name : L"")
      << " " << Narrow(items.size() > 1 ? items[1].isrc : L"") << "; " << program.Failure();
  // The burn writes them on the disc's second track.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, 0);
  HWND burn = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (burn = program.FindOwnWindow(kAudioCdJourneyDialogTitle)) != nullptr; }))
      << program.Failure();
  ASSERT_TRUE(ChooseSpeed(burn, L"Max"));
  program.ClickBoxButton(burn, IDOK);
  ASSERT_TRUE(BurnEnded(program, [&] { return FileExists(recorder.File(L"disc.cue")); }, kBurnTimeoutMs))
      << program.Failure();
  program.AllowBoxes(false);
  // The cue sheet carries the ISRC on the second track only and the titles,
  // and cdrdao reads the ISRC from the table of contents, which it takes
  // without a warning; toc2cddb reads the titles from its CD-TEXT.
  const std::string cue = ReadAll(recorder.File(L"disc.cue"));
  const size_t second = cue.find("TRACK 02 AUDIO");
  ASSERT_NE(second, std::string::npos) << cue;
  EXPECT_NE(cue.find("ISRC USS1Z9900001", second), std::string::npos) << cue;
  EXPECT_EQ(cue.find("ISRC"), cue.find("ISRC", second)) << "the first track has no ISRC: " << cue;
  ASSERT_EQ(RunHostProgram("cdrdao", {"toc-info", UnixPath(recorder.File(L"disc.toc"))}, work), 0u)
      << ReadAll(work + L"peer.log");
  const std::string info = ReadAll(work + L"peer.log");
  EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
  ASSERT_EQ(RunHostProgram("cdrdao", {"show-toc", UnixPath(recorder.File(L"disc.toc"))}, work), 0u)
      << ReadAll(work + L"peer.log");
  const std::string toc = ReadAll(work + L"peer.log");
  const size_t secondInToc = toc.find("TRACK  2");
  ASSERT_NE(secondInToc, std::string::npos) << toc;
  EXPECT_NE(toc.find("ISRC US S1Z 99 00001", secondInToc), std::string::npos) << toc;
  EXPECT_EQ(toc.find("ISRC"), toc.find("ISRC", secondInToc)) << toc;
  EXPECT_NE(cue.find("TITLE \"Overture\"", second), std::string::npos) << cue;
  ASSERT_EQ(RunHostProgram("toc2cddb", {UnixPath(recorder.File(L"disc.toc"))}, work), 0u)
      << ReadAll(work + L"peer.log");
  const std::string cddb = ReadAll(work + L"peer.log");
  EXPECT_NE(cddb.find("TTITLE0=One\n"), std::string::npos) << cddb;
  EXPECT_NE(cddb.find("TTITLE1=Overture\n"), std::string::npos) << cddb;
  // One undo step takes the name and the ISRC back together.
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  ASSERT_TRUE(SaveUntil(program, project, [&] { return SavedCdNames(project, &items) && items == before; }))
      << "after the undo the second item is " << Narrow(items.size() > 1 ? items[1].name : L"") << " "
      << Narrow(items.size() > 1 ? items[1].isrc : L"") << "; " << program.Failure();
  CloseWithoutSaving(program);
}


// Options > Time Format > Audio CD Time on a project with CD tracks from 1 s
// (to 50 s) and from 50 s (to 60 s), the whole timeline in view and the
// cursor at its end (the cursor's line would hide the tick at 0 s): each ruler
// label names the track that holds its tick and the time from the track's
// start ("01+00:03:00"), the label at 0 s the time to the first track
// ("01-00:01:00"), as the ruler's pixels show: eleven characters to a label
// where the plain CD time has eight, the track digit turning from 1 to 2 once
// along the ruler and the sign the same on every label but the first. The
// Edit Details window's CD track list counts the tracks' starts from the
// first track's pregap, 2 s before it: 00:00:02:00 and 00:00:51:00.
TEST(AudioCdJourney, TheRulerInCdTimeNamesTheTrackAndEditDetailsCountsFromThePregap) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd ruler");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(
      MakeProject(work, &project, &source, {{kSecond, 49 * kSecond, L"One"}, {50 * kSecond, 10 * kSecond, L"Two"}}, L"",
                  60));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  HWND strip = program.FindChild(kTrackViewJourneyClass);
  ASSERT_NE(strip, nullptr);
  constexpr int kRulerSearchRows = 80;  // the ruler lies in the strip's top rows
  RECT client{};
  GetClientRect(strip, &client);
  const RECT top{0, 0, client.right, std::min<LONG>(client.bottom, kRulerSearchRows)};
  RulerPart part, previous;
  auto settled = [&] {
    previous = part;
    return AskRulerPart(program, strip, top, &part) && part.pixels == previous.pixels;
  };
  // The whole timeline in view, the cursor at its end, in the plain time first.
  program.PressKeys({VK_CONTROL, VK_DOWN});
  program.PressKeys({VK_END});
  ASSERT_TRUE(program.WaitUntil([&] { return settled() && FindRuler(part).ticks.size() >= 3; })) << program.Failure();
  const RulerPart plain = part;
  PostMessageW(program.Frame(), WM_COMMAND, CMD_OPTIONS_RULER_FORMAT_CD_TIME, 0);
  RulerSeen ruler;
  ASSERT_TRUE(program.WaitUntil([&] {
    if (!settled() || part.pixels == plain.pixels) return false;
    ruler = FindRuler(part);
    return ruler.ticks.size() >= 3;
  })) << program.Failure() << " ticks seen: " << ruler.ticks.size();
  // The tick at 0 s stands on the pane's left edge, whose light line covers the
  // tick's own and whose corner its last row: it is the dark column alone,
  // five rows high, one interval left of the next.
  const int interval = ruler.ticks[1] - ruler.ticks[0];
  const uint32_t dark = SystemColour(COLOR_WINDOWFRAME);
  for (int x = std::max(0, ruler.ticks[0] - interval - 1); x <= ruler.ticks[0] - interval + 1; ++x) {
    bool column = x >= 0;
    for (int y = ruler.bottom - 6; y < ruler.bottom - 1 && column; ++y) column = part.At(x, y) == dark;
    if (!column) continue;
    ruler.ticks.insert(ruler.ticks.begin(), x);
    break;
  }
  // What the user sees, in a picture a person can open (the work folder's "cd ruler.bmp").
  Picture seenRuler;
  seenRuler.width = part.width, seenRuler.height = part.height, seenRuler.pixels = part.pixels;
  WriteBitmap(work + L"cd ruler.bmp", seenRuler);
  constexpr size_t kCdLabelCharacters = 11;  // "01+00:03:00"
  constexpr size_t kTrackDigit = 1, kSign = 2;
  const std::vector<RulerGlyph> first = LabelGlyphs(part, ruler, 0);
  ASSERT_EQ(first.size(), kCdLabelCharacters) << "the label at 0 s";
  std::vector<std::vector<RulerGlyph>> whole;  // the labels after the first, not cut at the pane's edge
  for (size_t t = 1; t < ruler.ticks.size(); ++t) {
    std::vector<RulerGlyph> label = LabelGlyphs(part, ruler, t);
    if (t + 1 < ruler.ticks.size()) {
      EXPECT_EQ(label.size(), kCdLabelCharacters) << "the label at tick " << t;
    }
    if (label.size() == kCdLabelCharacters) whole.push_back(std::move(label));
  }
  std::string xs;
  for (int x : ruler.ticks) xs += " " + std::to_string(x);
  ASSERT_GE(whole.size(), 2u) << "ticks at" << xs << " of " << part.width;
  size_t firstOfTrackTwo = whole.size();
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_TRUE(whole[i][0] == first[0]) << "a track number's tens, label " << i + 1;
    EXPECT_FALSE(whole[i][kSign] == first[kSign]) << "the label " << i + 1 << " has the first label's sign";
    EXPECT_TRUE(whole[i][kSign] == whole[0][kSign]) << "the label " << i + 1 << " has another sign";
    const bool trackOne = whole[i][kTrackDigit] == first[kTrackDigit];
    if (!trackOne && firstOfTrackTwo == whole.size()) firstOfTrackTwo = i;
    if (trackOne) {
      EXPECT_LT(i, firstOfTrackTwo) << "a label of track 1 after track 2's";
    }
  }
  EXPECT_GT(firstOfTrackTwo, 0u) << "no label in track 1 after 0 s; ticks at" << xs;
  EXPECT_LT(firstOfTrackTwo, whole.size()) << "no label names track 2; ticks at" << xs;
  // View > Edit Details on the CD track list.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_EDIT_DETAILS, 0);
  HWND details = nullptr, grid = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    details = FindProgramWindow(program, L"Tavro.Class.EditDetails");
    grid = details ? FindDescendant(details, L"Tavro.Class.DetailsGrid") : nullptr;
    return grid && IsWindowVisible(grid);
  })) << "no Edit Details window; " << program.Failure();
  std::string seen;
  ASSERT_TRUE(ChooseItem(details, 1210, L"Audio CD Track List", &seen)) << seen;
  std::vector<std::wstring> rows;
  ASSERT_TRUE(program.WaitUntil([&] { return (rows = CopiedDetailsLines(grid)).size() == 3; }))
      << rows.size() << " lines in Edit Details; " << program.Failure();
  EXPECT_NE(rows[1].find(L"\t00:00:02:00"), std::wstring::npos) << Narrow(rows[1]);
  EXPECT_NE(rows[2].find(L"\t00:00:51:00"), std::wstring::npos) << Narrow(rows[2]);
  CloseWithoutSaving(program);
}


// The burn and extraction dialogs' help as a user asks for it: a click on the
// dialog's Help button, or F1 in the dialog, names the dialog's topic in the
// status bar (there is no help viewer), and the dialog stays open. The cases
// alternate between the dialogs so that each one's topic replaces another's.
TEST(AudioCdJourney, TheDiscDialogsHelpButtonAndF1NameTheirTopic) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd dialog help");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  const struct {
    UINT command;
    const wchar_t* title;
    bool f1;  // else the Help button
    const wchar_t* shown;
  } kCases[] = {
      {CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, kAudioCdJourneyDialogTitle, false, L"Help topic 6365"},
      {CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, L"Burn Track-at-Once Audio CD", true, L"Help topic 6364"},
      {CMD_FILE_EXTRACT_AUDIO_FROM_CD, kExtractTitle, false, L"Help topic 99071"},
      {CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, kAudioCdJourneyDialogTitle, true, L"Help topic 6365"},
      {CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, L"Burn Track-at-Once Audio CD", false, L"Help topic 6364"},
      {CMD_FILE_EXTRACT_AUDIO_FROM_CD, kExtractTitle, true, L"Help topic 99071"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Narrow(c.title) + (c.f1 ? " F1" : " Help button"));
    PostMessageW(program.Frame(), WM_COMMAND, c.command, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      dialog = program.FindOwnWindow(c.title);
      return dialog && IsWindowVisible(dialog);
    })) << program.Failure();
    HWND help = GetDlgItem(dialog, IDHELP);
    ASSERT_NE(help, nullptr) << "no Help button";
    // Every control of the dialog shows.
    int controls = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++controls)
      EXPECT_TRUE(IsWindowVisible(child)) << "control " << GetDlgCtrlID(child) << " is hidden";
    EXPECT_GT(controls, 4);
    // The button shows whole, beside the others and inside the dialog.
    RECT helpAt{}, client{}, overlap{};
    GetWindowRect(help, &helpAt);
    GetClientRect(dialog, &client);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_TRUE(IsWindowVisible(help) && IntersectRect(&overlap, &helpAt, &client) && EqualRect(&overlap, &helpAt))
        << "the button at " << helpAt.left << "," << helpAt.top << "-" << helpAt.right << "," << helpAt.bottom
        << ", the dialog's client " << client.left << "," << client.top << "-" << client.right << "," << client.bottom;
    for (int other : {IDOK, IDCANCEL}) {
      RECT at{};
      GetWindowRect(GetDlgItem(dialog, other), &at);
      EXPECT_FALSE(IntersectRect(&overlap, &helpAt, &at)) << "the Help button covers button " << other;
    }
    if (c.f1) {
      ASSERT_TRUE(program.WaitUntil([&] {
        HWND focus = program.FocusWindow();
        return focus && (focus == dialog || IsChild(dialog, focus));
      })) << "the dialog does not take the keyboard";
      TapKeys({VK_F1});
    } else {
      program.ClickBoxButton(dialog, IDHELP);
    }
    EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(c.shown, 0) == 0; }))
        << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
    EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "the dialog stays open";
    program.ClickBoxButton(dialog, IDCANCEL);
    ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(c.title); })) << program.Failure();
  }
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
}

// Each burn dialog holds the program as a render does, from its opening to
// its close: the disc-at-once dialog comes up over the frame's busy overlay,
// which goes with the dialog; the track-at-once dialog leaves the frame
// uncovered.
TEST(AudioCdJourney, TheDiscAtOnceDialogComesUpOverTheBusyOverlay) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"audio cd burn overlay");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  constexpr wchar_t kOverlayClass[] = L"Tavro.Class.Plexi";
  ASSERT_EQ(program.FindChild(kOverlayClass), nullptr) << "an idle frame is uncovered";
  const struct {
    UINT command;
    const wchar_t* title;
    bool covered;
  } kCases[] = {
      {CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, kAudioCdJourneyDialogTitle, true},
      {CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, L"Burn Track-at-Once Audio CD", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Narrow(c.title));
    PostMessageW(program.Frame(), WM_COMMAND, c.command, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      dialog = program.FindOwnWindow(c.title);
      return dialog && IsWindowVisible(dialog);
    })) << program.Failure();
    HWND overlay = program.FindChild(kOverlayClass);
    EXPECT_EQ(overlay != nullptr && IsWindowVisible(overlay), c.covered) << "the frame's busy overlay";
    if (c.covered) {
      RECT at{};
      GetWindowRect(overlay, &at);
      RECT client{};
      GetClientRect(program.Frame(), &client);
      EXPECT_GT(at.right - at.left, client.right / 2) << "the overlay covers the frame's client area";
    }
    program.ClickBoxButton(dialog, IDCANCEL);
    ASSERT_TRUE(program.WaitUntil([&] { return !program.FindOwnWindow(c.title); })) << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return program.FindChild(kOverlayClass) == nullptr; }))
        << "the overlay stays after the dialog closed";
  }
  ExpectBlankDisc(recorder);
  CloseWithoutSaving(program);
}

// Test, then burn, with the temporary files in a folder of the journey's
// own: an image an earlier program left there ("daotemp.dat", here of the
// disc's size but not its audio) is not burned; while the burn after the
// test writes, the test's image of the disc waits there, sox's samples of
// the audio after the pregap; the disc burned is the same, and the image
// is gone with the burn.
TEST(AudioCdImageCacheJourney, TheBurnAfterATestWritesTheImageTheTestReadAndLeavesNoneBehind) {
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"audio cd image cache");
  std::wstring project, source;
  ASSERT_NO_FATAL_FAILURE(MakeProject(work, &project, &source));
  const RecorderFolder recorder(work + L"recorder");
  WriteText(recorder.File(L"drive.state"), "media=cd-r\nblank=1\n");
  const std::wstring temporary = work + L"temporary";
  CreateDirectoryW(temporary.c_str(), nullptr);
  StoreText(L"10061", temporary.c_str());  // the temporary files folder
  const std::wstring image = temporary + L"\\daotemp.dat";
  const size_t imageBytes = size_t((kPregapSectors + kFirstTrackSectors + kSecondTrackSectors) * kSectorBytes);
  WriteText(image, std::string(imageBytes, 'x'));
  const std::wstring reference = work + L"reference.raw";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(source), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L",
                                   UnixPath(reference), "pad", "2", "0"},
                           work),
            0u)
      << ReadAll(work + L"peer.log");
  const std::string theirs = ReadAll(reference);
  ASSERT_EQ(theirs.size(), imageBytes);

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartOnProject(program, project));
  program.AllowBoxes(true);
  HWND dialog = OpenBurnDialog(program);
  ASSERT_NE(dialog, nullptr) << program.Failure();
  program.ClickBoxButton(dialog, kModeTestThenBurn);
  ASSERT_TRUE(program.WaitUntil([&] { return IsDlgButtonChecked(dialog, kModeTestThenBurn) == BST_CHECKED; }))
      << program.Failure();
  ASSERT_TRUE(ChooseSpeed(dialog, L"1x"));  // 11 seconds a pass: the burn is seen writing
  program.ClickBoxButton(dialog, IDOK);
  std::wstring step;
  ASSERT_TRUE(program.WaitUntil([&] { return (step = ProgressStep(program)) == L"Writing the tracks..."; },
                                kBurnTimeoutMs))
      << "no burn after the test: " << Narrow(step) << "; " << program.Failure();
  const std::string cached = ReadAll(image);
  ASSERT_EQ(cached.size(), imageBytes) << "no image of the disc while the burn writes";
  EXPECT_TRUE(cached == theirs) << "the test's image differs from sox's samples of the audio after the pregap";
  ASSERT_TRUE(BurnEnded(program, [&] { return FileExists(recorder.File(L"disc.cue")); }, kBurnTimeoutMs))
      << program.Failure();
  EXPECT_FALSE(FileExists(image)) << "the image outlived its burn";
  EXPECT_FALSE(FileExists(image + L".writing~"));
  CloseWithoutSaving(program);
  EXPECT_TRUE(ReadAll(recorder.File(L"disc.bin")) == theirs)
      << "the burned disc differs from sox's samples of the audio after the pregap";
}

}  // namespace
}  // namespace journey
