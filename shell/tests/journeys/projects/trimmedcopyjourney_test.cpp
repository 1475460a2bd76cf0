// Save As with copied media and trimmed copies, as a user does it: File >
// Save As, the copy-media box ticked, then in the copy options the trimmed
// copies chosen and the extra head and tail typed and stepped with the
// spinner. The saved project's event plays a wave file beside the project
// that holds, sample for sample, sox's decode of the source over the part
// the event uses with the extra time each side; the source file stays as it
// was, and is not copied whole as well. While the copies are made the
// control surfaces are held in their modal state, as during any render, and
// given back at the save's end (the tests' recording driver hears it). The
// choice is remembered: the dialog opens on it in the program started anew.
#include <windows.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr uint32_t kToneRate = 44100;
constexpr int kToneChannels = 2;
// The event: two seconds from three seconds into the eight-second tone.
constexpr int64_t kEventOffset = 3 * kUnitsPerSecond;
constexpr int64_t kEventLength = 2 * kUnitsPerSecond;
// Typed 0.9 seconds, one spinner step up: 1.0 second each side.
constexpr int64_t kHandles = kUnitsPerSecond;
constexpr int kCopyBox = 1426;
constexpr int kTrimmedButton = 1814;
constexpr int kSourceButton = 1812;
constexpr int kHandlesEdit = 1817;
constexpr int kHandlesSpinner = 1819;
constexpr wchar_t kOptionsTitle[] = L"Copy Media Options";

// The recording surface driver's lines for the modal notice (its id's first
// word, then the open bit).
constexpr char kTrimmedCopyModalOpen[] = "message 48431309 1 ";
constexpr char kTrimmedCopyModalClosed[] = "message 48431309 0 ";


// The program started while it lives has the recording driver write its log.
class TrimmedCopySurfaceLog {
 public:
  explicit TrimmedCopySurfaceLog(const std::wstring& base) : text_(base + L".txt") {
    DeleteFileW(text_.c_str());
    DeleteFileW((base + L".msg").c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", base.c_str());
  }
  ~TrimmedCopySurfaceLog() { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr); }
  TrimmedCopySurfaceLog(const TrimmedCopySurfaceLog&) = delete;
  TrimmedCopySurfaceLog& operator=(const TrimmedCopySurfaceLog&) = delete;
  std::string Text() const { return ReadText(text_); }

 private:
  std::wstring text_;
};

// A click of the left button in the middle of the control (or at a point of it).
void ClickAt(HWND control, POINT at) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(control, WM_LBUTTONUP, 0, where);
}
void ClickMiddle(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  ClickAt(control, {r.right / 2, r.bottom / 2});
}

// The project of the tone whose one audio event plays its part from
// kEventOffset for kEventLength, saved as `edited`.
void MakeTrimmedEventProject(const std::wstring& tone, const std::wstring& made, const std::wstring& edited) {
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZEVENT* event = nullptr;
  for (int t = 0; project->tracks && t < project->tracks->count && !event; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_AUDIO && track->events && track->events->count > 0)
      event = *QzList_Item<QZEVENT*>(track->events, 0);
  }
  ASSERT_NE(event, nullptr);
  ASSERT_NE(event->activeTake, nullptr);
  event->length = kEventLength;
  event->activeTake->offset = kEventOffset;
  event->activeTake->length = kEventLength;
  ASSERT_EQ(Project_SaveToPath(project, edited.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// File > Save As to `saved` with the copy-media box ticked, up to the copy
// options dialog, which is returned (null when it did not come).
HWND SaveAsWithCopiedMedia(RunningProgram& program, const std::wstring& saved) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_SAVE_AS, 0);
  HWND dialog = nullptr;
  if (!program.WaitUntil([&] {
        dialog = program.OpenBox();
        return dialog && WindowText(dialog) == L"Save Project As" && (FindControl(dialog, cmb13) || FindControl(dialog, edt1));
      }))
    return nullptr;
  HWND name = FindControl(dialog, cmb13) ? FindControl(dialog, cmb13) : FindControl(dialog, edt1);
  HWND copyBox = FindControl(dialog, kCopyBox);
  if (!copyBox) return nullptr;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(saved.c_str()));
  if (SendMessageW(copyBox, BM_GETCHECK, 0, 0) != BST_CHECKED) ClickMiddle(copyBox);
  if (!program.WaitUntil([&] { return SendMessageW(copyBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000)) return nullptr;
  program.ClickBoxButton(dialog, IDOK);
  HWND options = nullptr;
  program.WaitUntil([&] {
    options = program.OpenBox();
    return options && WindowText(options) == kOptionsTitle;
  });
  return options && WindowText(options) == kOptionsTitle ? options : nullptr;
}

std::wstring ControlText(HWND dialog, int id) { return WindowText(FindControl(dialog, id)); }

class TrimmedCopyJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  }
};

TEST_F(TrimmedCopyJourney, SaveAsWithTrimmedCopiesWritesSoxsSamplesOfTheUsedPartBesideTheProject) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"TrimmedCopy");
  const std::wstring sources = work + L"sources\\";
  const std::wstring target = work + L"saved\\";
  CreateDirectoryW(sources.c_str(), nullptr);
  CreateDirectoryW(target.c_str(), nullptr);
  const std::wstring tone = sources + L"tone8.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring project = sources + L"part.tav";
  ASSERT_NO_FATAL_FAILURE(MakeTrimmedEventProject(tone, sources + L"made.tav", project));
  const Sound peer = ReadRawFloats(MediaFolder() + L"tone8.sox.f32", kToneRate, kToneChannels);
  ASSERT_GT(peer.Frames(), int64_t(7) * kToneRate) << "sox's decode of the tone";
  const Sound source = ReadWave(tone);
  const std::wstring saved = target + L"trimmed.tav";
  // A run before this one left its files: Save As would ask to replace them.
  for (const wchar_t* left : {L"trimmed.tav", L"again.tav", L"tone8 - Trimmed 1.wav", L"tone8.wav"})
    DeleteFileW((target + left).c_str());

  {
    const TrimmedCopySurfaceLog surfaces(work + L"driver");
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
    program.AllowBoxes(true);
    HWND options = SaveAsWithCopiedMedia(program, saved);
    ASSERT_NE(options, nullptr) << program.Failure();
    // The source media: the time box is greyed; trimmed copies: it takes part.
    ClickMiddle(FindControl(options, kSourceButton));
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindowEnabled(FindControl(options, kHandlesEdit)); }, 5000));
    ClickMiddle(FindControl(options, kTrimmedButton));
    EXPECT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(FindControl(options, kHandlesEdit)) != FALSE; }, 5000))
        << "the time box is for trimmed copies";
    SendMessageW(FindControl(options, kHandlesEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0.9"));
    // The spinner's upper arrow: a tenth more.
    HWND spinner = FindControl(options, kHandlesSpinner);
    ASSERT_NE(spinner, nullptr);
    RECT r{};
    GetClientRect(spinner, &r);
    ClickAt(spinner, {r.right / 2, r.bottom / 4});
    EXPECT_TRUE(program.WaitUntil([&] { return ControlText(options, kHandlesEdit) == L"1.0"; }, 5000))
        << Narrow(ControlText(options, kHandlesEdit));
    // The file dialog held the surfaces and gave them back; the options hold none.
    const std::string asked = surfaces.Text();
    const size_t lastHeld = asked.rfind(kTrimmedCopyModalOpen);
    EXPECT_TRUE(lastHeld == std::string::npos || asked.find(kTrimmedCopyModalClosed, lastHeld) != std::string::npos)
        << "nothing holds the surfaces while the options ask:\n" << asked;
    program.ClickBoxButton(options, IDOK);
    ProjectSeen seen;
    ASSERT_TRUE(program.WaitUntil([&] {
      if (program.OpenBox()) return false;
      seen = ReadProject(saved);
      return SUCCEEDED(seen.opened);
    })) << program.Failure();
    // Held from the first copy, given back once the save had ended.
    std::string heard;
    EXPECT_TRUE(program.WaitUntil([&] {
      heard = surfaces.Text();
      const size_t held = heard.find(kTrimmedCopyModalOpen, asked.size());
      return held != std::string::npos && heard.find(kTrimmedCopyModalClosed, held) != std::string::npos;
    }, 10000)) << "the surfaces were held while the copies were made and given back after:\n" << heard;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();

    // The event plays the part beside the project, from the same sample.
    ASSERT_EQ(seen.events.size(), 1u);
    const EventSeen& event = seen.events[0];
    const std::wstring copy = target + L"tone8 - Trimmed 1.wav";
    EXPECT_EQ(_wcsicmp(event.mediaPath.c_str(), copy.c_str()), 0) << Narrow(event.mediaPath);
    EXPECT_EQ(event.length, kEventLength);
    const int64_t begins = kEventOffset - event.mediaOffset;
    const int64_t frameUnits = kUnitsPerSecond / kToneRate + 1;
    EXPECT_LE(std::llabs(begins - (kEventOffset - kHandles)), frameUnits) << "the head: a second before the event";
    const int64_t first = static_cast<int64_t>(std::llround(static_cast<double>(begins) * kToneRate / kUnitsPerSecond));
    const Sound part = ReadWave(copy);
    ASSERT_EQ(part.rate, kToneRate);
    ASSERT_EQ(part.channels, kToneChannels);
    const int64_t wanted = (kEventLength + 2 * kHandles) * kToneRate / kUnitsPerSecond;
    EXPECT_LE(std::llabs(part.Frames() - wanted), 2) << "the head, the event's part and the tail";
    ASSERT_LE(first + part.Frames(), peer.Frames());
    int64_t differing = 0;
    for (size_t i = 0; i < part.samples.size(); ++i)
      if (part.samples[i] != peer.samples[static_cast<size_t>(first) * kToneChannels + i]) ++differing;
    EXPECT_EQ(differing, 0) << "the copy holds sox's samples of the part, from frame " << first;
    EXPECT_EQ(GetFileAttributesW((target + L"tone8.wav").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the file trimmed is not copied whole as well";
    const Sound after = ReadWave(tone);
    EXPECT_EQ(after.samples, source.samples) << "the source stays as it was";
  }

  // The program started anew opens the options on the trimmed copies and the time chosen.
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    program.AllowBoxes(true);
    HWND options = SaveAsWithCopiedMedia(program, target + L"again.tav");
    ASSERT_NE(options, nullptr) << program.Failure();
    EXPECT_EQ(SendMessageW(FindControl(options, kTrimmedButton), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(FindControl(options, kHandlesEdit)));
    EXPECT_EQ(ControlText(options, kHandlesEdit), L"1.0");
    program.ClickBoxButton(options, IDCANCEL);
    EXPECT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
    EXPECT_EQ(GetFileAttributesW((target + L"again.tav").c_str()), INVALID_FILE_ATTRIBUTES) << "cancel saves nothing";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

// Save As with the source media copied: the copy beside the saved project,
// which the saved project's event plays, holds the source's bytes (the tone
// sox decodes) and keeps its time of change; the source stays where it was.
class WholeMediaCopyJourney : public TrimmedCopyJourney {};

TEST_F(WholeMediaCopyJourney, SaveAsWithTheSourceMediaCopiesItsBytesBesideTheProject) {
  const StoreSnapshot store;  // the copy options are remembered
  const std::wstring work = WorkFolder(L"WholeMediaCopy");
  const std::wstring sources = work + L"sources\\";
  const std::wstring target = work + L"saved\\";
  CreateDirectoryW(sources.c_str(), nullptr);
  CreateDirectoryW(target.c_str(), nullptr);
  const std::wstring tone = sources + L"tone8.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone8.wav").c_str(), tone.c_str(), FALSE));
  const std::wstring project = sources + L"part.tav";
  ASSERT_NO_FATAL_FAILURE(MakeTrimmedEventProject(tone, sources + L"made.tav", project));
  const std::wstring saved = target + L"whole.tav";
  for (const wchar_t* left : {L"whole.tav", L"tone8.wav"}) DeleteFileW((target + left).c_str());

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  HWND options = SaveAsWithCopiedMedia(program, saved);
  ASSERT_NE(options, nullptr) << program.Failure();
  ClickMiddle(FindControl(options, kSourceButton));
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(FindControl(options, kSourceButton), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000))
      << program.Failure();
  program.ClickBoxButton(options, IDOK);
  ProjectSeen seen;
  ASSERT_TRUE(program.WaitUntil([&] {
    if (program.OpenBox()) return false;
    seen = ReadProject(saved);
    return SUCCEEDED(seen.opened);
  })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const std::wstring copy = target + L"tone8.wav";
  ASSERT_EQ(seen.events.size(), 1u);
  EXPECT_EQ(_wcsicmp(seen.events[0].mediaPath.c_str(), copy.c_str()), 0) << Narrow(seen.events[0].mediaPath);
  EXPECT_TRUE(ReadText(copy) == ReadText(tone)) << "the copy's bytes differ from the source's";
  const Sound peer = ReadRawFloats(MediaFolder() + L"tone8.sox.f32", kToneRate, kToneChannels);
  const Sound copied = ReadWave(copy);
  ASSERT_EQ(copied.Frames(), peer.Frames());
  EXPECT_TRUE(copied.samples == peer.samples) << "the copy does not hold sox's decode of the tone";
  WIN32_FILE_ATTRIBUTE_DATA from{}, to{};
  ASSERT_TRUE(GetFileAttributesExW(tone.c_str(), GetFileExInfoStandard, &from));
  ASSERT_TRUE(GetFileAttributesExW(copy.c_str(), GetFileExInfoStandard, &to));
  EXPECT_EQ(CompareFileTime(&from.ftLastWriteTime, &to.ftLastWriteTime), 0) << "the copy's time of change";
}

}  // namespace
}  // namespace journey
