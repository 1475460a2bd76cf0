// Track layout for multi-camera editing in the Project Media window of
// tavro.exe: four recordings opened from the command line, each a second of
// sound whose RIFF INFO names its tape, time code in and date/time as a camera's
// recorder writes them (two of tape "Cam1" at 10 s and 13 s, one of "Cam2"
// at 11 s, one of "Cam3" without a time code). All four selected with the
// mouse and Shift+End, then the media menu's Lay Out Tracks by Time Code:
// the two of Cam1 go onto one new track at 0 s and 3 s, Cam2's onto another
// at 1 s (their offsets from the earliest time code), the one without a time
// code is left out and named once in a box; Ctrl+Z takes the whole layout
// back in one step. Then Lay Out Tracks by Date/Time the same way, from the
// recorders' clocks, which put Cam2's recording first; and both again from
// the frame's Tools > Multicamera, which lays out what Project Media has
// selected. Read from the projects the program saves.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr UINT kMulticamJourneyLayoutByTimecode = 65038;  // the pool's own id of the menu item
constexpr int kMulticamJourneyRate = 48000;
constexpr int kMulticamJourneyTone = 440;

constexpr UINT kMulticamJourneyLayoutByDateTime = 65039;

struct MulticamRecording {
  const wchar_t* file;
  const char* tape;
  const char* timeCode;  // 100-ns units as the INFO text holds them; null for none
  const char* dateTime;  // the FILETIME's high and low words as the INFO text holds them; null for none
};

// The camera clocks disagree with the time codes: by date and time Cam2's
// recording is the earliest.
const MulticamRecording kMulticamRecordings[] = {
    {L"cam1 first.wav", "Cam1", "100000000", "30500000 1020000000"},
    {L"cam1 second.wav", "Cam1", "130000000", "30500000 1040000000"},
    {L"cam2.wav", "Cam2", "110000000", "30500000 1000000000"},
    {L"cam3 no time.wav", "Cam3", nullptr, nullptr},
};

// Each layout command and where it puts the first three recordings (the
// fourth has neither time and is left out by both).
// The media menu's item is the pool's command; Tools > Multicamera's is
// chosen by its letter from the frame's menu bar.
struct MulticamLayoutCase {
  const char* name;
  UINT command;     // the media menu's, or 0 for the Tools menu's
  WORD toolsLetter;  // Tools > Multicamera's item, when `command` is 0
  int64_t offsets[3];
};

const std::vector<MulticamLayoutCase> kMulticamPoolMenuCases = {
    {"by time code", kMulticamJourneyLayoutByTimecode, 0, {0, 3 * kSecond, kSecond}},
    {"by date and time", kMulticamJourneyLayoutByDateTime, 0, {2 * kSecond, 4 * kSecond, 0}},
};
const std::vector<MulticamLayoutCase> kMulticamToolsMenuCases = {
    {"Tools > Multicamera by time code", 0, 'T', {0, 3 * kSecond, kSecond}},
    {"Tools > Multicamera by date and time", 0, 'D', {2 * kSecond, 4 * kSecond, 0}},
};

void MulticamPut32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void MulticamPutId(std::vector<uint8_t>* out, const char* id) { out->insert(out->end(), id, id + 4); }
void MulticamPutInfo(std::vector<uint8_t>* out, const char* key, const char* text) {
  const uint32_t size = uint32_t(strlen(text) + 1);
  MulticamPutId(out, key);
  MulticamPut32(out, size);
  out->insert(out->end(), text, text + size);
  if (size & 1) out->push_back(0);
}

// A second of 16-bit mono sound and a LIST INFO with the tape and time code.
bool MulticamWriteRecording(const std::wstring& path, const MulticamRecording& r) {
  std::vector<uint8_t> data;
  for (int i = 0; i < kMulticamJourneyRate; ++i) {
    const int16_t s = int16_t(8000 * std::sin(2 * 3.14159265358979 * kMulticamJourneyTone * i / kMulticamJourneyRate));
    data.push_back(uint8_t(s));
    data.push_back(uint8_t(uint16_t(s) >> 8));
  }
  std::vector<uint8_t> info;
  MulticamPutId(&info, "INFO");
  MulticamPutInfo(&info, "TAPE", r.tape);
  if (r.timeCode) MulticamPutInfo(&info, "TCOD", r.timeCode);
  if (r.dateTime) MulticamPutInfo(&info, "DTIM", r.dateTime);
  std::vector<uint8_t> body;
  MulticamPutId(&body, "WAVE");
  MulticamPutId(&body, "fmt ");
  MulticamPut32(&body, 16);
  for (uint32_t v : {uint32_t(1 | (1 << 16)), uint32_t(kMulticamJourneyRate), uint32_t(kMulticamJourneyRate * 2),
                     uint32_t(2 | (16 << 16))})
    MulticamPut32(&body, v);
  MulticamPutId(&body, "data");
  MulticamPut32(&body, uint32_t(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  MulticamPutId(&body, "LIST");
  MulticamPut32(&body, uint32_t(info.size()));
  body.insert(body.end(), info.begin(), info.end());
  std::vector<uint8_t> file;
  MulticamPutId(&file, "RIFF");
  MulticamPut32(&file, uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, file.data(), DWORD(file.size()), &written, nullptr) && written == file.size();
  CloseHandle(h);
  return ok;
}


// The event of the file that starts at `start`, or null.
const EventSeen* MulticamEventAt(const ProjectSeen& seen, const std::wstring& path, int64_t start) {
  for (const EventSeen& e : seen.events)
    if (lstrcmpiW(e.mediaPath.c_str(), path.c_str()) == 0 && e.start == start) return &e;
  return nullptr;
}

int MulticamEventsOnTrack(const ProjectSeen& seen, int track) {
  int n = 0;
  for (const EventSeen& e : seen.events) n += e.trackIndex == track;
  return n;
}

std::string MulticamDescribe(const ProjectSeen& seen) {
  std::string text = std::to_string(seen.trackCount) + " tracks:";
  for (const EventSeen& e : seen.events)
    text += " [track " + std::to_string(e.trackIndex) + " at " + std::to_string(e.start) + " " + Narrow(e.mediaPath) + "]";
  return text;
}

// The four recordings opened and selected, each case's layout checked in
// what the program saves and taken back by Ctrl+Z, after which Project Media
// still shows the four.
void LayOutEachCase(const std::vector<MulticamLayoutCase>& cases, const wchar_t* folder) {
  const std::wstring work = WorkFolder(folder);
  std::wstring arguments;
  std::vector<std::wstring> paths;
  for (const MulticamRecording& r : kMulticamRecordings) {
    paths.push_back(work + r.file);
    ASSERT_TRUE(MulticamWriteRecording(paths.back(), r));
    arguments += Quoted(paths.back()) + L" ";
  }
  RunningProgram program;
  int offsetBoxes = 0;
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"offset") == std::wstring::npos) return 0;
    ++offsetBoxes;
    return IDOK;
  });
  ASSERT_TRUE(program.Start(arguments)) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 4; }))
      << "the Project Media window shows the four recordings; " << program.Failure();
  const std::wstring opened = work + L"opened.tav";
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(opened))) << program.Failure();
  const ProjectSeen before = ReadProject(opened);
  ASSERT_TRUE(SUCCEEDED(before.opened));

  POINT at{};
  ASSERT_TRUE(ShownItemPoint(program, list, 0, &at)) << "the first recording's label is not in view";
  program.Click(list, at);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1; }));
  program.PressKeys({VK_SHIFT, VK_END});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 4; }))
      << "Shift+End selects the four; " << program.Failure();
  HWND pool = PoolWindowOf(list);
  ASSERT_NE(pool, nullptr);
  for (const MulticamLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int boxesBefore = offsetBoxes;
    if (c.command) {
      PostMessageW(pool, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
    } else {
      ASSERT_TRUE(program.WaitUntil([&] {
        program.PressKeys({VK_MENU, 'T'});
        return program.WaitUntil([] { return PopupMenuUp(); }, 2000);
      })) << "Alt+T opened no Tools menu; " << program.Failure();
      program.PressKeysHere({'M'});
      program.PressKeysHere({c.toolsLetter});
    }
    ASSERT_TRUE(program.WaitUntil([&] { return offsetBoxes > boxesBefore; })) << "no box names the recording left out";
    const std::wstring laid = work + L"laid out.tav";
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(laid))) << program.Failure();
    const ProjectSeen seen = ReadProject(laid);
    ASSERT_TRUE(SUCCEEDED(seen.opened));
    EXPECT_EQ(offsetBoxes, boxesBefore + 1) << "one box for the layout";
    EXPECT_EQ(seen.trackCount, before.trackCount + 2) << MulticamDescribe(seen);
    EXPECT_EQ(seen.events.size(), before.events.size() + 3) << MulticamDescribe(seen);
    const EventSeen* first = MulticamEventAt(seen, paths[0], c.offsets[0]);
    const EventSeen* second = MulticamEventAt(seen, paths[1], c.offsets[1]);
    const EventSeen* other = MulticamEventAt(seen, paths[2], c.offsets[2]);
    ASSERT_TRUE(first && second && other) << MulticamDescribe(seen);
    EXPECT_EQ(second->trackIndex, first->trackIndex) << "one tape, one track: " << MulticamDescribe(seen);
    EXPECT_NE(other->trackIndex, first->trackIndex) << "each tape its own track: " << MulticamDescribe(seen);
    // Tracks of their own: nothing else lies on them.
    EXPECT_EQ(MulticamEventsOnTrack(seen, first->trackIndex), 2) << MulticamDescribe(seen);
    EXPECT_EQ(MulticamEventsOnTrack(seen, other->trackIndex), 1) << MulticamDescribe(seen);
    EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, paths[3]), before.CountEvents(QZTRACK_AUDIO, paths[3]))
        << "the recording without a time stays out: " << MulticamDescribe(seen);

    ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << "Ctrl+Z; " << program.Failure();
    const std::wstring undone = work + L"undone.tav";
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(undone))) << program.Failure();
    const ProjectSeen back = ReadProject(undone);
    ASSERT_TRUE(SUCCEEDED(back.opened));
    EXPECT_EQ(back.trackCount, before.trackCount) << MulticamDescribe(back);
    EXPECT_EQ(back.events.size(), before.events.size()) << MulticamDescribe(back);
    // Each undo gives the recordings' uses back, not the project's hold on them.
    EXPECT_TRUE(program.WaitUntil([&] { return ListView_GetItemCount(list) == 4; }))
        << "after Ctrl+Z Project Media shows " << ListView_GetItemCount(list) << " of the four recordings";
  }
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(MulticamLayoutJourney, ByTimeCodeEachTapeGetsATrackWithItsRecordingsAtTheirOffsets) {
  LayOutEachCase(kMulticamPoolMenuCases, L"multicam layout");
}

// The frame's Tools > Multicamera lays out what Project Media has selected.
TEST(MulticamLayoutJourney, ToolsMulticameraLaysOutTheMediaSelectedInProjectMedia) {
  LayOutEachCase(kMulticamToolsMenuCases, L"multicam layout tools");
}

}  // namespace
}  // namespace journey
