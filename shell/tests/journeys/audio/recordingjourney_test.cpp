// Recording as a user meets it. On a machine without a recording device:
// Ctrl+R in a new project brings a box that says no recording device is
// present; once it is closed nothing records, no track was added and the
// saved project holds none.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/core/projectaccessors.h"
#include "persistence/projectsave.h"

#include "audio/recordedfilesdialog.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/recordedtake.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testsignalproject.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#define EXPECT_STEP(step, program) EXPECT_TRUE(step) << (program).Failure()


// A new project saved from the command line.
void MakeEmptyProject(const std::wstring& path) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(path) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

// The first look at the take waits for this many columns of it: more than
// the finished event's label and badges cover.
constexpr size_t kFirstLookColumns = 80;

TEST(Recording, WithoutADeviceTheBoxSaysSoAndNothingRecords) {
  // The program sees the devices this process sees (the same Wine prefix).
  if (waveInGetNumDevs() > 0) GTEST_SKIP() << "this machine has a recording device";
  const std::wstring work = WorkFolder(L"record without device");
  const std::wstring empty = work + L"empty.tav";
  const std::wstring saved = work + L"after.tav";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(empty));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'R'});
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr; }), program);
  const std::wstring text = program.BoxText(box);
  EXPECT_NE(text.find(L"No recording device is present"), std::wstring::npos) << Narrow(text);
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.OpenBox(), nullptr) << "a second box: " << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened));
  EXPECT_EQ(project.trackCount, 0) << "a track was added for the recording";
  EXPECT_TRUE(project.events.empty());
}

// The pictures of the track view's rows below the ruler, as the frame shows them.
struct TrackViewPicture {
  RECT part{};  // in the frame's client coordinates
  std::vector<uint32_t> pixels;
  int Width() const { return part.right - part.left; }
  int Height() const { return part.bottom - part.top; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * Width() + x]; }
};

TrackViewPicture PictureOf(RunningProgram& program, HWND view, const RECT& client, bool invalidate = false) {
  if (invalidate) {
    InvalidateRect(view, nullptr, FALSE);
    Sleep(300);
  }
  TrackViewPicture picture;
  picture.part = client;
  MapWindowPoints(view, program.Frame(), reinterpret_cast<POINT*>(&picture.part), 2);
  picture.pixels = program.AskFramePart(picture.part);
  if (picture.pixels.size() != size_t(picture.Width()) * picture.Height()) picture.pixels.clear();
  return picture;
}

// The event being recorded as the track view draws it: its waveform in pure
// red. The rows and the run of columns that hold red.
constexpr uint32_t kRecordingRed = 0xFF0000;
struct EventSeenOnScreen {
  int top = -1, bottom = -1;  // rows [top, bottom)
  std::vector<int> columns;   // the columns the event's waveform covers, in order
};

EventSeenOnScreen RecordingEventOf(const TrackViewPicture& now) {
  EventSeenOnScreen seen;
  const int w = now.Width(), h = now.Height();
  std::vector<int> run;
  for (int x = 0; x <= w; ++x) {
    bool red = false;
    for (int y = 0; x < w && y < h; ++y)
      if (now.At(x, y) == kRecordingRed) {
        red = true;
        if (seen.top < 0 || y < seen.top) seen.top = y;
        if (y + 1 > seen.bottom) seen.bottom = y + 1;
      }
    if (red) {
      run.push_back(x);
    } else {
      if (run.size() > seen.columns.size()) seen.columns = run;
      run.clear();
    }
  }
  return seen;
}

// The waveform's height in each column: its pixels of `colour` between the event's rows.
std::vector<int> WaveHeights(const TrackViewPicture& picture, const EventSeenOnScreen& area,
                             const std::vector<int>& columns, uint32_t colour) {
  std::vector<int> heights;
  for (int x : columns) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y) n += picture.At(x, y) == colour;
    heights.push_back(n);
  }
  return heights;
}

// The colour the later picture shows most where the earlier one showed the
// recording's red: the waveform's colour once the take is an ordinary event.
uint32_t ColourWhereRedWas(const TrackViewPicture& red, const TrackViewPicture& later, const EventSeenOnScreen& area,
                           const std::vector<int>& columns) {
  std::map<uint32_t, int> counts;
  for (int x : columns)
    for (int y = area.top; y < area.bottom; ++y)
      if (red.At(x, y) == kRecordingRed) ++counts[later.At(x, y)];
  uint32_t colour = kRecordingRed;
  int most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) most = n, colour = c;
  return colour;
}

int Median(std::vector<int> values) {
  if (values.empty()) return -1;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Recording on the silent clocked device from the test-signal input: while
// the transport records, the track view draws the take's waveform as it
// grows (the tone's steady half-scale peaks, so every column of the take
// stands as high as the others), and once the take ends the event drawn from
// the recorded file's own peaks looks the same where it was drawn during the
// recording; the saved project plays the recorded file.
// The stored preferences of a take recorded from the test signal (the
// caller keeps a StoreSnapshot), its project made (an audio track added
// with its key, Ctrl+Q, and saved, Ctrl+S, then given the test signal and
// the work folder to record into), the program started on it and the
// track armed with a click.
::testing::AssertionResult StartArmedOnTheTestSignal(const std::wstring& work, const std::wstring& empty,
                                                     const std::wstring& armed,
                                                     std::unique_ptr<RunningProgram>* started, TrackViewArm* track) {
  StoreNumber(L"10480", 1);  // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  if (::testing::AssertionResult made = MakeTestSignalProject(work, empty, armed); !made) return made;
  // Made once the project is: the program is watched from its own start on.
  *started = std::make_unique<RunningProgram>();
  RunningProgram& program = **started;
  if (!program.Start(Quoted(armed))) return ::testing::AssertionFailure() << "start: " << program.Failure();
  if (!program.WaitForStatus(L"Init Complete") || !program.WaitForStatus(L"Idle"))
    return ::testing::AssertionFailure() << "no Idle: " << program.Failure();
  if (::testing::AssertionResult found = WaitForArmButton(program, track); !found)
    return found << " (no arm button)";
  program.Click(track->view, track->arm);
  return ::testing::AssertionSuccess();
}

TEST(RecordingJourney, TheTakeBeingRecordedShowsItsGrowingWaveform) {
  const std::wstring work = WorkFolder(L"record waveform");
  const std::wstring empty = work + L"empty.tav", armed = work + L"input.tav";
  StoreSnapshot snapshot;
  std::unique_ptr<RunningProgram> started;
  TrackViewArm track;
  ASSERT_TRUE(StartArmedOnTheTestSignal(work, empty, armed, &started, &track));
  RunningProgram& program = *started;
  HWND view = track.view;
  const RECT& client = track.client;
  // The pointer leaves the header, whose tips would cover the event area.
  POINT away{client.right - 20, client.bottom - 20};
  ClientToScreen(view, &away);
  SetCursorPos(away.x, away.y);
  program.PressKeys({VK_CONTROL, 'R'});
  // From here on the view paints itself: what changes on screen is what the
  // program painted as the take grew.
  EventSeenOnScreen first, later;
  TrackViewPicture during;
  ASSERT_STEP(program.WaitUntil([&] {
    during = PictureOf(program, view, client);
    first = RecordingEventOf(during);
    return first.columns.size() >= kFirstLookColumns;
  }), program) << "no event on screen while recording";
  ASSERT_STEP(program.WaitUntil([&] {
    later = RecordingEventOf(PictureOf(program, view, client));
    return later.columns.size() >= first.columns.size() + 12;
  }), program) << "the event being recorded did not grow on screen";
  // The columns drawn at the first look, its last ones aside (the play line and the block being recorded).
  std::vector<int> columns(first.columns.begin(), first.columns.end() - 4);
  const std::vector<int> recording = WaveHeights(during, first, columns, kRecordingRed);
  const int height = Median(recording);
  EXPECT_GT(height, 2) << "no waveform in the event being recorded";
  for (size_t i = 0; i < recording.size(); ++i)
    EXPECT_NEAR(recording[i], height, 2) << "column " << columns[i] << ": the tone's peaks are steady";
  ASSERT_TRUE(EndTheTakeAtItsDialog(program));
  // Drawn from the file's own peaks, the same columns stand exactly as high
  // as while they were recorded, except where the finished event's label
  // and badges cover the top of its lanes (never higher).
  std::vector<int> after;
  size_t same = 0;
  EXPECT_TRUE(program.WaitUntil([&] {
    const TrackViewPicture finished = PictureOf(program, view, client, true);
    if (finished.pixels.size() != during.pixels.size()) return false;
    after = WaveHeights(finished, first, columns, ColourWhereRedWas(during, finished, first, columns));
    same = 0;
    for (size_t i = 0; i < after.size(); ++i) same += std::abs(after[i] - recording[i]) <= 1;
    return same * 3 >= after.size();
  })) << same << " of " << after.size() << " columns as high after the take as while recording (" << height << ")";
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_LE(after[i], recording[i] + 1) << "column " << columns[i] << " after the take";
  EXPECT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(armed);
  ASSERT_TRUE(SUCCEEDED(project.opened));
  ASSERT_EQ(project.events.size(), 1u);
  const std::wstring& file = project.events[0].mediaPath;
  EXPECT_EQ(file.rfind(work, 0), 0u) << "recorded into the project's record folder: " << Narrow(file);
  EXPECT_EQ(file.substr(file.size() - 4), L".wav") << Narrow(file);
  EXPECT_GT(project.events[0].length, 0);
}

// A recorded file's container as its bytes show it: the chunk names of a
// RIFF file ("RIFF", "WAVE", then each chunk), or of a Wave64 file (its
// GUIDs named by their first four bytes), and the data chunk's size.
struct ContainerSeen {
  bool wave64 = false, riff = false;
  std::vector<std::string> chunks;
  uint64_t dataBytes = 0;
  uint32_t rate = 0;       // of the "fmt " chunk
  uint16_t channels = 0, blockAlign = 0;
  uint64_t dataStart = 0;  // the byte the samples start at
  // Of the broadcast-wave chunk: its origination date and time as written,
  // its time reference (the timeline's sample the take starts at) and version.
  std::string date, time;
  uint64_t timeReference = 0;
  uint16_t version = 0;
};

// Where the broadcast-wave chunk's fields are in its body.
constexpr size_t kBextDateAt = 320, kBextDateChars = 10;  // "yyyy-MM-dd"
constexpr size_t kBextTimeAt = 330, kBextTimeChars = 8;   // "HH:mm:ss"
constexpr size_t kBextTimeReferenceAt = 338;              // 64 bits
constexpr size_t kBextVersionAt = 346;
// The byte a recorded file's samples start at, whatever its container:
// the header before them is written again when the take ends.
constexpr uint64_t kRecordedDataStart = 1024;

// Today's local date as a broadcast-wave chunk writes it.
std::string LocalBextDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

std::vector<uint8_t> RecordedFileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  DWORD read = 0;
  if (GetFileSizeEx(file, &size) && size.QuadPart < (int64_t(1) << 30)) {
    bytes.resize(size_t(size.QuadPart));
    if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size()) bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

ContainerSeen ContainerOf(const std::wstring& path) {
  const std::vector<uint8_t> b = RecordedFileBytes(path);
  ContainerSeen seen;
  auto format = [&](size_t at, uint64_t size) {
    if (size < 16 || at + 16 > b.size()) return;
    std::memcpy(&seen.channels, &b[at + 2], 2);
    std::memcpy(&seen.rate, &b[at + 4], 4);
    std::memcpy(&seen.blockAlign, &b[at + 12], 2);
  };
  auto name = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); };
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, &b[at], 4); return uint64_t(v); };
  auto u64 = [&](size_t at) { uint64_t v; std::memcpy(&v, &b[at], 8); return v; };
  if (b.size() >= 12 && name(0) == "RIFF" && name(8) == "WAVE") {
    seen.riff = true;
    for (size_t at = 12; at + 8 <= b.size();) {
      seen.chunks.push_back(name(at));
      const uint64_t size = u32(at + 4);
      if (seen.chunks.back() == "data") seen.dataBytes = size, seen.dataStart = at + 8;
      if (seen.chunks.back() == "fmt ") format(at + 8, size);
      if (seen.chunks.back() == "bext" && size >= kBextVersionAt + 2 && at + 8 + size <= b.size()) {
        const size_t body = at + 8;
        seen.date.assign(reinterpret_cast<const char*>(&b[body + kBextDateAt]), kBextDateChars);
        seen.time.assign(reinterpret_cast<const char*>(&b[body + kBextTimeAt]), kBextTimeChars);
        seen.timeReference = u64(body + kBextTimeReferenceAt);
        std::memcpy(&seen.version, &b[body + kBextVersionAt], 2);
      }
      at += 8 + size + (size & 1);
    }
  } else if (b.size() >= 40 && name(0) == "riff" && name(24) == "wave") {
    seen.wave64 = true;
    for (size_t at = 40; at + 24 <= b.size();) {
      seen.chunks.push_back(name(at));
      const uint64_t size = u64(at + 16);  // with its 24-byte header
      if (size < 24) break;
      if (seen.chunks.back() == "data") seen.dataBytes = size - 24, seen.dataStart = at + 24;
      if (seen.chunks.back() == "fmt ") format(at + 24, size - 24);
      at += (size + 7) & ~uint64_t(7);
    }
  }
  return seen;
}

// The recording driver's text log, and its lines for the modal-dialog
// message (its GUID's first word, then open 1 or closed 0).
std::string DriverLog(const std::wstring& base) {
  const std::vector<uint8_t> bytes = RecordedFileBytes(base + L".txt");
  return std::string(bytes.begin(), bytes.end());
}
constexpr char kModalOpenLine[] = "message 48431309 1 ";
constexpr char kModalClosedLine[] = "message 48431309 0 ";

// The left edge of the track view's event area (right of the headers).
constexpr int kRecordCursorAreaLeft = 255;

// The smallest WAV size limit the journey sets (bytes of samples).
constexpr int64_t kSmallWavLimitBytes = 100000;

// What the recorder's preferences choose for a take, stored as a user's
// Preferences keep them: a WAV size limit below the take's size makes it a
// Wave64 file (".w64"), "Record files as broadcast wave" off leaves its
// "bext" chunk out; by default a take is a WAV file with one. Either way sox
// reads the file as the data chunk says: as many frames, and the test
// signal's two tones (1 kHz left, 2 kHz right) at half of full scale. The
// Recorded Files dialog follows "Show Post Record Dialog" (General page): on
// by default it comes after the take, while the control surfaces' recording
// driver hears that a modal dialog is open (and then that it closed), and its
// "Show after each recording session" box unticked there is the stored
// preference after the program closes; stored off, no dialog comes.
TEST(RecordingJourney, TheRecorderPreferencesChooseTheTakesContainer) {
  const struct {
    const char* name;
    bool smallLimit;    // "Record WAV Size Limit (bytes)" 100,000 (else the default)
    bool broadcastOff;  // "Record files as broadcast wave" off (else the default, on)
    bool dialogOff;     // "Show Post Record Dialog" off (else the default, on)
    const wchar_t* extension;
    bool wave64, bext;
  } cases[] = {
      {"defaults", false, false, false, L".wav", false, true},
      {"small limit, no broadcast wave, no dialog", true, true, true, L".w64", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string caseName = c.name;
    const std::wstring work = WorkFolder(L"record container " + std::wstring(caseName.begin(), caseName.end()));
    const std::wstring empty = work + L"empty.tav", armed = work + L"input.tav";
    StoreSnapshot snapshot;
    StoreNumber(L"10480", 1);  // the silent clocked output
    StoreText(L"10481", L"Silent output (clocked)");
    StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
    if (c.dialogOff) StoreNumber(L"10285", 0);
    if (c.smallLimit) StoreTime(L"11384", kSmallWavLimitBytes);
    if (c.broadcastOff) StoreNumber(L"11122", 0);
    ASSERT_TRUE(MakeTestSignalProject(work, empty, armed));
    // The recording driver of the control surfaces logs what it hears.
    const std::wstring driverLog = work + L"driver";
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", driverLog.c_str());
    const std::string before = LocalBextDate();  // of the take's file, with the date after it
    RunningProgram program;
    const bool started = program.Start(Quoted(armed));
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    ASSERT_TRUE(started) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    TrackViewArm track;
    ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
    HWND view = track.view;
    const RECT& client = track.client;
    program.Click(view, track.arm);
    // The take starts where a click in the track's row put the cursor, not
    // at the timeline's start: the broadcast-wave chunk's time reference
    // says where.
    program.Click(view, POINT{(client.right + kRecordCursorAreaLeft) / 2, track.arm.y});
    POINT away{client.right - 20, client.bottom - 20};
    ClientToScreen(view, &away);
    SetCursorPos(away.x, away.y);
    program.PressKeys({VK_CONTROL, 'R'});
    // Recorded until the take is on screen and its file (in the project's
    // record folder) is well past the small limit's size: on a busy machine
    // the picture runs ahead of what the input has delivered.
    ASSERT_STEP(program.WaitUntil([&] {
      return RecordingEventOf(PictureOf(program, view, client)).columns.size() >= kFirstLookColumns &&
             (!c.smallLimit || LargestTakeFile(work).bytes > 2 * kSmallWavLimitBytes);
    }), program) << "no event on screen while recording, or its file did not grow past the limit";
    HWND dialog = nullptr;
    // The dialog is the box the waits below expect: each look while the
    // program has not yet taken the click or told the devices would
    // otherwise end them as a box nobody asked for.
    ASSERT_TRUE(EndTheTake(program, c.dialogOff ? nullptr : &dialog));
    if (!c.dialogOff) {
      HWND box = GetDlgItem(dialog, kRecordedFilesShowAfter);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(program.WaitUntil([&] { return DriverLog(driverLog).find(kModalOpenLine) != std::string::npos; }))
          << "the devices were not told of the dialog:\n" << DriverLog(driverLog);
      EXPECT_EQ(DriverLog(driverLog).find(kModalClosedLine), std::string::npos) << "closed while it shows";
      EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
      RECT r{};
      GetClientRect(box, &r);
      program.Click(box, POINT{6, r.bottom / 2});  // on the box itself
      ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }), program);
      ASSERT_TRUE(CloseRecordedFiles(program, dialog));
      EXPECT_TRUE(program.WaitUntil([&] { return DriverLog(driverLog).find(kModalClosedLine) != std::string::npos; }))
          << "the devices were not told the dialog closed";
    }
    EXPECT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
    if (c.dialogOff) {
      EXPECT_EQ(program.FindOwnWindow(L"Recorded Files"), nullptr) << "a dialog with the preference off";
      EXPECT_EQ(DriverLog(driverLog).find(kModalOpenLine), std::string::npos) << "a modal dialog told";
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(StoredNumber(L"10285"), 0) << "the dialog's box is the stored preference";
    const ProjectSeen project = ReadProject(armed);
    ASSERT_TRUE(SUCCEEDED(project.opened));
    ASSERT_EQ(project.events.size(), 1u);
    const std::wstring file = project.events[0].mediaPath;
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(file.size() - 4), c.extension) << Narrow(file);
    const ContainerSeen container = ContainerOf(file);
    EXPECT_EQ(container.wave64, c.wave64);
    EXPECT_EQ(container.riff, !c.wave64);
    const bool bext = std::find(container.chunks.begin(), container.chunks.end(), "bext") != container.chunks.end();
    EXPECT_EQ(bext, c.bext) << "the broadcast-wave chunk";
    if (c.smallLimit) EXPECT_GT(container.dataBytes, uint64_t(kSmallWavLimitBytes)) << "a take over the limit";
    EXPECT_EQ(container.dataStart, kRecordedDataStart) << "the samples moved when the header was written again";
    if (c.bext) {
      const int64_t start = project.events[0].start;
      EXPECT_GT(start, 0) << "the click did not move the cursor";
      EXPECT_EQ(container.timeReference, uint64_t(double(start) * 1e-7 * container.rate + 0.5))
          << "the time reference is not the take's start on the timeline";
      EXPECT_EQ(container.version, 1);
      const std::string after = LocalBextDate();
      EXPECT_TRUE(container.date == before || container.date == after)
          << container.date << " is not the date of the take (" << before << " to " << after << ")";
      EXPECT_EQ(container.time.size(), 8u);
      EXPECT_TRUE(container.time[2] == ':' && container.time[5] == ':') << container.time;
    }
    // The peer: sox's reading of the file.
    const std::wstring decoded = work + L"sox.f32";
    ASSERT_EQ(RunHostProgram("sox", {UnixPath(file), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(decoded)},
                             work),
              0u);
    constexpr int kChannels = 2;  // the test signal's stereo
    ASSERT_EQ(container.channels, kChannels);
    ASSERT_GT(container.blockAlign, 0);
    const Sound theirs = ReadRawFloats(decoded, container.rate, kChannels);
    EXPECT_EQ(uint64_t(theirs.Frames()), container.dataBytes / container.blockAlign) << "frames as the data chunk holds";
    const int64_t edge = theirs.Frames() / 10;
    ASSERT_GT(theirs.Frames() - 2 * edge, 4096) << "a take long enough to measure";
    for (int channel = 0; channel < kChannels; ++channel)
      EXPECT_NEAR(ToneLevelDb(theirs, channel, QZTESTSIGNAL_BASE_HZ * (channel + 1), edge, theirs.Frames() - edge),
                  20 * std::log10(0.5), 0.2)
          << "channel " << channel;
    DeleteFileW(decoded.c_str());
  }
}


// The take's peaks, as the finished take's peak file (".qzk", beside the
// recorded file) keeps them so the program need not scan the file again:
// a 64-byte header ("QZPK", version 1, its size, the recorded file's DOS
// stamp in local time, 16 bits a value, the file's channels, 512 frames a
// block, its frames, the stamp in UTC, zeros), then for every whole block of
// 512 frames each channel's lowest and highest sample as signed 16-bit
// values. The peer is sox's reading of the recorded file.
constexpr int64_t kPeakTakeBytes = 600000;   // the take's size before Escape: well over a hundred blocks
constexpr size_t kPeakHeaderBytes = 64;
constexpr int64_t kPeakBlockFrames = 512;
constexpr int kPeakTolerance = 2;           // of 32,768: the sample type's rounding to 16 bits

uint32_t LittleEndian32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, &b[at], 4);
  return v;
}

// The DOS date and time (date in the high word) of a file's last write,
// local or UTC.
uint32_t DosStampOf(const std::wstring& path, bool local) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  FILETIME when = data.ftLastWriteTime;
  if (local && !FileTimeToLocalFileTime(&data.ftLastWriteTime, &when)) return 0;
  WORD date = 0, time = 0;
  if (!FileTimeToDosDateTime(&when, &date, &time)) return 0;
  return (uint32_t(date) << 16) | time;
}

// A take's file is named for its track and the first number free as a
// ".wav" and as a ".w64" file alike: with a Wave64 file "Track 1 - 2.w64" in
// the record folder (the program names its first audio track "Track 1"),
// the first take records into "Track 1 - 1.wav" and the next into
// "Track 1 - 3.wav"; "Track 1 - 2.wav" is never made and the Wave64 file is
// left as it was. After each take the next one's file is made ready
// ("Track 1 - 4.wav", its header alone); disarming the track with its arm
// button takes that file away at once.
constexpr int64_t kNamedTakeBytes = 200000;
constexpr char kNumberTwoBlocker[] = "a Wave64 take kept from before";
constexpr wchar_t kFirstTrackName[] = L"Track 1";

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(RecordingJourney, ATakeSkipsTheNumberAWave64FileHolds) {
  const std::wstring work = WorkFolder(L"record take numbers");
  const std::wstring empty = work + L"empty.tav", armed = work + L"input.tav";
  const std::wstring base = work + kFirstTrackName;
  const std::wstring first = base + L" - 1.wav", blocker = base + L" - 2.w64", skipped = base + L" - 2.wav";
  const std::wstring third = base + L" - 3.wav";
  {
    std::FILE* out = _wfopen(blocker.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    std::fputs(kNumberTwoBlocker, out);
    std::fclose(out);
  }
  StoreSnapshot snapshot;
  std::unique_ptr<RunningProgram> started;
  TrackViewArm track;
  ASSERT_TRUE(StartArmedOnTheTestSignal(work, empty, armed, &started, &track));
  RunningProgram& program = *started;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kNamedTakeBytes));
  ASSERT_TRUE(EndTheTakeAtItsDialog(program));
  EXPECT_EQ(LargestTakeFile(work).path, first) << "the first take's file";
  // The second take: the largest file is the new take's once it holds more than the first.
  const int64_t firstBytes = LargestTakeFile(work).bytes;
  ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, firstBytes + kNamedTakeBytes));
  ASSERT_TRUE(EndTheTakeAtItsDialog(program));
  const std::wstring ready = base + L" - 4.wav";
  ASSERT_STEP(program.WaitUntil([&] { return FileThere(ready); }), program) << "no file made ready for the next take";
  program.Click(track.view, track.arm);
  EXPECT_STEP(program.WaitUntil([&] { return !FileThere(ready); }), program) << "disarming kept " << Narrow(ready);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(LargestTakeFile(work).path, third) << "the second take's file";
  EXPECT_FALSE(FileThere(skipped)) << "number 2 taken as a \".wav\" beside its \".w64\"";
  const std::vector<uint8_t> kept = RecordedFileBytes(blocker);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), kNumberTwoBlocker) << "the Wave64 file was written";
}

TEST(RecordingJourney, TheFinishedTakesPeakFileHoldsEachBlocksLowestAndHighestSample) {
  const std::wstring work = WorkFolder(L"record peak file");
  const std::wstring empty = work + L"empty.tav", armed = work + L"input.tav";
  StoreSnapshot snapshot;
  std::unique_ptr<RunningProgram> started;
  TrackViewArm track;
  ASSERT_TRUE(StartArmedOnTheTestSignal(work, empty, armed, &started, &track));
  RunningProgram& program = *started;
  ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kPeakTakeBytes));
  ASSERT_TRUE(EndTheTakeAtItsDialog(program));
  EXPECT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(armed);
  ASSERT_TRUE(SUCCEEDED(project.opened));
  ASSERT_EQ(project.events.size(), 1u);
  const std::wstring& file = project.events[0].mediaPath;
  ASSERT_GT(file.size(), 4u);
  const std::wstring peakPath = file.substr(0, file.size() - 4) + L".qzk";
  const std::vector<uint8_t> peaks = RecordedFileBytes(peakPath);
  ASSERT_GE(peaks.size(), kPeakHeaderBytes) << "no peak file beside " << Narrow(file);
  const ContainerSeen container = ContainerOf(file);
  ASSERT_GT(container.blockAlign, 0);
  const uint64_t frames = container.dataBytes / container.blockAlign;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(peaks.data()), 4), "QZPK");
  EXPECT_EQ(LittleEndian32(peaks, 4), 1u) << "version";
  EXPECT_EQ(LittleEndian32(peaks, 8), kPeakHeaderBytes) << "header size";
  EXPECT_EQ(LittleEndian32(peaks, 12), DosStampOf(file, true)) << "the recorded file's local stamp";
  EXPECT_EQ(LittleEndian32(peaks, 16), 16u) << "bits a value";
  EXPECT_EQ(LittleEndian32(peaks, 20), container.channels);
  EXPECT_EQ(LittleEndian32(peaks, 24), uint32_t(kPeakBlockFrames));
  uint64_t framesStored = 0;
  std::memcpy(&framesStored, &peaks[28], 8);
  EXPECT_EQ(framesStored, frames) << "the recorded file's frames";
  EXPECT_EQ(LittleEndian32(peaks, 36), DosStampOf(file, false)) << "the recorded file's UTC stamp";
  EXPECT_TRUE(std::all_of(peaks.begin() + 40, peaks.begin() + kPeakHeaderBytes, [](uint8_t b) { return b == 0; }));
  const int channels = container.channels;
  const int64_t blocks = int64_t(frames) / kPeakBlockFrames;
  ASSERT_GT(blocks, 100) << "a take of over a hundred blocks";
  ASSERT_EQ(peaks.size(), kPeakHeaderBytes + size_t(blocks) * channels * 4) << "whole blocks only";
  const std::wstring decoded = work + L"sox.f32";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(file), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(decoded)},
                           work),
            0u);
  const Sound theirs = ReadRawFloats(decoded, container.rate, channels);
  DeleteFileW(decoded.c_str());
  ASSERT_EQ(uint64_t(theirs.Frames()), frames);
  auto sixteen = [](float v) { return int(std::lround(std::clamp(v * 32768.0f, -32768.0f, 32767.0f))); };
  int wrong = 0;
  for (int64_t block = 0; block < blocks && wrong < 5; ++block)
    for (int channel = 0; channel < channels; ++channel) {
      int low = 32767, high = -32768;
      for (int64_t f = block * kPeakBlockFrames; f < (block + 1) * kPeakBlockFrames; ++f) {
        const int v = sixteen(theirs.samples[size_t(f * channels + channel)]);
        low = std::min(low, v), high = std::max(high, v);
      }
      const size_t at = kPeakHeaderBytes + size_t((block * channels + channel) * 4);
      int16_t stored[2];
      std::memcpy(stored, &peaks[at], 4);
      const bool right = std::abs(stored[0] - low) <= kPeakTolerance && std::abs(stored[1] - high) <= kPeakTolerance;
      wrong += !right;
      EXPECT_TRUE(right) << "block " << block << " channel " << channel << ": stored " << stored[0] << ".."
                         << stored[1] << ", sox reads " << low << ".." << high;
    }
}

}  // namespace
}  // namespace journey
