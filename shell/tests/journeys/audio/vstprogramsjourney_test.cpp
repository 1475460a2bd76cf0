// A VST effect's programs in the track's chain window, as a user meets
// them: the tests' VST gain on the tone's track, the chain window opened
// (Tools > Audio > Track FX), its preset box lists the effect's programs;
// "Quiet" (a gain of 0.5) chosen in the box's list, saved with "Save Preset
// As..." (its file dialog answered), "Unity" chosen back, and the file
// opened again with "Open Preset...". The file is a VST program file as
// every host writes it, and the saved project renders as sox's `vol 0.5`
// of the tone within one step of 16 bits.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/projectmixer.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgainvst.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/trackfx.h"
#include "persistence/projectsave.h"
#include "prefs/pages/vstfolderspage.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/journeyvst.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// Runs the program twice around one project. The first run puts the effect's second gain into the
// project by way of a program file, and the second renders what was saved, so the sound depends on
// the project file alone. The helpers find the program's windows from outside its process by class
// or control id, and they act on them with clicks and messages. Since the program works on its own
// threads, nearly every action is followed by a polled wait for its visible result before the next
// one starts.
constexpr int kProgramsJourneyRate = 44100;  // the tone's rate
constexpr wchar_t kProgramsChainClass[] = L"Tavro.Class.FxView";
// Tried in this order by the file dialog helper: the combo's id first, then the plain edit's if
// the dialog has no such combo.
constexpr int kProgramsFileNameCombo = 0x47C, kProgramsFileNameEdit = 0x480;



// Returns null when nothing matches, so it can be polled until the window appears. The process
// check keeps out a window of the same class that belongs to another running instance.
HWND ProgramsOwnWindowOfClass(RunningProgram& program, const wchar_t* className) {
  struct Search {
    DWORD process;
    const wchar_t* className;
    HWND found;
  } search{GetProcessId(program.Process()), className, nullptr};
  // The enumeration ends before this call returns, so the callback may safely hold a pointer to
  // the local search record. Returning FALSE stops at the first match.
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        wchar_t name[64] = L"";
        GetClassNameW(w, name, 64);
        if (process != s->process || lstrcmpW(name, s->className) != 0) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Looks through descendants at every depth, where GetDlgItem would see direct children only. The
// first control with the id wins; null if there is none.
HWND ProgramsControl(HWND parent, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(w) != s->id) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Sends WM_GETTEXT because GetWindowText does not fetch a control's text from another process.
// Text past 255 characters is cut.
std::wstring ProgramsText(HWND window) {
  wchar_t text[256] = L"";
  SendMessageW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return text;
}

void ProgramsClickCentre(RunningProgram& program, HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  program.Click(control, POINT{r.right / 2, r.bottom / 2});
}

// The program chosen in the box's list, as a click in the list does.
void ProgramsChoose(HWND combo, int index) {
  // CB_SETCURSEL raises no CBN_SELCHANGE of its own, so the parent must be sent the notification
  // too; otherwise the box would show the new choice without its owner being told.
  SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(kFxIdPresets, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// The button clicked; its file dialog (title `title`) gets the path typed and its button pressed.
bool ProgramsAnswerFileDialog(RunningProgram& program, HWND button, const wchar_t* title, const std::wstring& path) {
  ProgramsClickCentre(program, button);
  HWND dialog = nullptr;
  // The dialog opens some time after the click, so it is looked up again on each poll and used
  // only once visible.
  if (!program.WaitUntil([&] { return (dialog = program.FindOwnWindow(title)) != nullptr && IsWindowVisible(dialog); }))
    return false;
  HWND name = GetDlgItem(dialog, kProgramsFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kProgramsFileNameEdit);
  if (!name) return false;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  // True means that the dialog has closed, not that the file is complete; the caller waits for the
  // file itself.
  return program.WaitUntil([&] { return !IsWindow(dialog); });
}

// Gives an empty vector when the file is missing or cannot be opened. Sharing only reads makes the
// open fail while a writer still holds the file, so a poll sees that as not ready yet.
std::vector<uint8_t> ProgramsFileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty()) ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  CloseHandle(file);
  return bytes;
}

// Puts the high byte first: 00 00 00 34 gives 52. The caller must make sure that four bytes exist
// from `at`.
uint32_t ProgramsBigEndian(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

TEST(VstProgramsJourney, AProgramSavedAndOpenedInTheChainWindowRendersAtItsGain) {
  const std::wstring work = WorkFolder(L"vst programs");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", withVst = work + L"vst.tav";
  const std::wstring saved = work + L"opened.tav", program_file = work + L"quiet.fxp";
  const std::wstring out = work + L"opened.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  // Declared outside the two blocks below, so it lives through both program runs.
  const StoredVstFoldersForTheJourney stored(TestVstFolder());
  ASSERT_EQ(S_OK, PutTestVstOnFirstAudioTrack(made, withVst));
  // A file left by an earlier run could otherwise satisfy the wait for 60 bytes before this run
  // has saved anything.
  DeleteFileW(program_file.c_str());
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(withVst))) << program.Failure();
    HWND chain = AskFirstTrackFx(program, [&] { return ProgramsOwnWindowOfClass(program, kProgramsChainClass); });
    ASSERT_NE(chain, nullptr) << "Tools > Audio > Track FX opened no chain window" << program.Failure();
    HWND combo = nullptr, openButton = nullptr, saveButton = nullptr;
    // The controls are looked up afresh on each poll, and the null checks come before their use.
    // Waiting for the full count ensures that the list is filled before an index is chosen.
    ASSERT_TRUE(program.WaitUntil([&] {
      combo = ProgramsControl(chain, kFxIdPresets);
      openButton = ProgramsControl(chain, kFxIdOpenVstProgram);
      saveButton = ProgramsControl(chain, kFxIdSaveVstProgram);
      return combo && openButton && saveButton && IsWindowVisible(saveButton) &&
             SendMessageW(combo, CB_GETCOUNT, 0, 0) == testgainvst::kPrograms;
    })) << "the chain window shows no VST row with the effect's programs";
    EXPECT_EQ(ProgramsText(combo), L"Unity");
    ProgramsChoose(combo, 2);
    ASSERT_TRUE(program.WaitUntil([&] { return ProgramsText(combo) == L"Quiet"; }))
        << "the keys chose " << Narrow(ProgramsText(combo));
    ASSERT_TRUE(ProgramsAnswerFileDialog(program, saveButton, L"Save VST Preset As", program_file)) << program.Failure();
    std::vector<uint8_t> bytes;
    // 28 bytes of header, 28 of name and 4 of value make 60. The fixed offsets read below rely on
    // this length.
    ASSERT_TRUE(program.WaitUntil([&] { return (bytes = ProgramsFileBytes(program_file)).size() == 60; }))
        << "no program file of 60 bytes (" << bytes.size() << ")";
    // The layout every VST host reads: chunk, size, program magic, version, id, version, count, name, value.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    // The size leaves out the chunk magic and the size field itself: 60 - 8 = 52.
    EXPECT_EQ(ProgramsBigEndian(bytes, 4), 52u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FxCk");
    EXPECT_EQ(ProgramsBigEndian(bytes, 16), uint32_t(testgainvst::kUniqueId));
    EXPECT_EQ(ProgramsBigEndian(bytes, 24), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 28), "Quiet");
    // As a 32-bit float, 0x3e800000 has exponent 125 and no fraction: 2^(125-127) = 0.25.
    EXPECT_EQ(ProgramsBigEndian(bytes, 56), 0x3e800000u) << "the value 0.25";
    // Back to "Unity", then the file opened: its value is the plug-in's again.
    ProgramsChoose(combo, 0);
    // Leaving "Quiet" first is what gives the next check its meaning: were it still chosen, the
    // name would match even if opening the file did nothing.
    ASSERT_TRUE(program.WaitUntil([&] { return ProgramsText(combo) == L"Unity"; }));
    ASSERT_TRUE(ProgramsAnswerFileDialog(program, openButton, L"Open VST Preset", program_file)) << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return ProgramsText(combo) == L"Quiet"; }))
        << "the opened program's name is not shown: " << Narrow(ProgramsText(combo));
    program.AllowBoxes(false);
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference), "vol", "0.5"},
                           work),
            0u);
  {
    // A new process holds nothing of the first run, so the gain can come only from the saved
    // project.
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    program.AllowBoxes(true);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
    // The wave is read only after the program has ended, when it can no longer be writing it.
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  const Sound ours = ReadWave(out);
  // Raw floats carry no header, so the rate and the two channels must be given here.
  const Sound theirs = ReadRawFloats(reference, kProgramsJourneyRate, 2);
  ExpectWithinAStepOfSox(ours, theirs);
}

}  // namespace
}  // namespace journey
