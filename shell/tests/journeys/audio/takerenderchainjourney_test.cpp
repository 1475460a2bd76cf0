// The take render writes an event's audio as the event plays it: its pitch
// shift, its rate when that is a varispeed, its loop and its channel mode
// (the second test: each mode's take is sox's remix of the file). A 1 kHz tone's event
// whose stored pitch is an octave up (or down), or whose rate is twice
// normal as a varispeed, selected by Edit > Select All and given Tools >
// Audio > Apply Non-Real-Time Event FX, then Apply as Wave with no effect
// chosen, becomes a new take that the saved project's event plays: its
// samples hold the tone at 2 kHz (500 Hz) at the tone's level as sox made it,
// with the 1 kHz tone gone; the varispeed's take holds the tone at 2 kHz for
// the part of the event the tone covers at twice its speed, silence after
// (the tone again when the event loops). Open Copy in Audio Editor copies
// the event's part into a take the editor opens; the media's markers in the
// event's part go into the new file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/writers/wavemarkerchunks.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_TAKE_CHAIN_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kTakeChainToneHz = 1000;
constexpr int kTakeChainToneSeconds = 1;
constexpr int kTakeChainRate = 44100;  // the tone's rate, the project's
constexpr uint32_t kTakeChainVarispeedBit = 0x2;  // the event's stretch word: its rate is a varispeed
constexpr uint32_t kTakeChainLoopFlag = 0x100;    // the event's flags: it loops its take
// The event's channel modes (the take's Channels submenu).
constexpr int32_t kTakeChainChannelsRightOnly = 1001;
constexpr int32_t kTakeChainChannelsLeftOnly = 1002;
constexpr int32_t kTakeChainChannelsLeftMuted = 1003;
constexpr int32_t kTakeChainChannelsSwapped = 1006;
constexpr wchar_t kTakeChainDialogTitle[] = L"Non-Real-Time Event FX";
constexpr int kTakeChainApplyAsWave = 1206;  // the dialog's Apply as Wave (the default format)
constexpr wchar_t kTakeChainNewTake[] = L" Take ";  // in the names of the take render's new takes
// How near the moved tone's level must be to the tone's own, and how far
// below it what is left at the tone's frequency.
constexpr double kTakeChainLevelSlackDb = 1.5;
constexpr double kTakeChainGoneDb = 30.0;
// The edges of a span left out of its level (the stretcher's and the
// resampler's ramps in and out).
constexpr int64_t kTakeChainEdgeFrames = kTakeChainRate / 10;


// The tone's project `made` with its one audio event changed by `edit`,
// saved as `edited`.
void TakeChainEditEventProject(const std::wstring& made, const std::wstring& edited,
                            const std::function<void(QZEVENT*)>& edit) {
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZEVENT* event = nullptr;
  for (int t = 0; project->tracks && t < project->tracks->count && !event; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_AUDIO && track->events && track->events->count > 0)
      event = *QzList_Item<QZEVENT*>(track->events, 0);
  }
  ASSERT_NE(event, nullptr);
  edit(event);
  ASSERT_EQ(Project_SaveToPath(project, edited.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The program's non-real-time effects dialog, or null.
HWND TakeChainDialog(RunningProgram& program) {
  for (HWND w = FindWindowW(L"#32770", kTakeChainDialogTitle); w;
       w = FindWindowExW(nullptr, w, L"#32770", kTakeChainDialogTitle)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == GetProcessId(program.Process()) && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// The project opened, its event selected (Edit > Select All) and given
// `command` from the Tools > Audio menu, `answer` then doing what the command
// asks (with `dialog`, a dialog of the program's own, no box); the path of the new take the saved project's event plays (empty when
// none came). The takes made before are in `taken`.
void TakeChainRunCommand(const std::wstring& project, const std::wstring& saved, const std::set<std::wstring>& taken,
                         UINT command, bool dialog, const std::function<void(RunningProgram&)>& answer,
                         std::wstring* take) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(dialog);
  // Posted one after the other, they are taken in that order.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
  ASSERT_NO_FATAL_FAILURE(answer(program));
  program.AllowBoxes(false);
  // The take render runs as a job; its new take becomes the event's.
  ProjectSeen seen;
  ASSERT_TAKE_CHAIN_STEP(program.WaitUntil([&] {
    DeleteFileW(saved.c_str());
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) return false;
    seen = ReadProject(saved);
    return SUCCEEDED(seen.opened) && seen.events.size() == 1 &&
           seen.events[0].mediaPath.find(kTakeChainNewTake) != std::wstring::npos && !taken.count(seen.events[0].mediaPath);
  }),
                         program)
      << "the event plays no new take";
  *take = seen.events[0].mediaPath;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Apply Non-Real-Time Event FX, then Apply as Wave with no effect chosen.
void TakeChainApplyAsWave(const std::wstring& project, const std::wstring& saved, const std::set<std::wstring>& taken,
                          std::wstring* take) {
  TakeChainRunCommand(project, saved, taken, CMD_TOOLS_AUDIO_APPLY_EVENT_FX, true, [](RunningProgram& program) {
    HWND dialog = nullptr;
    ASSERT_TAKE_CHAIN_STEP(program.WaitUntil([&] { return (dialog = TakeChainDialog(program)) != nullptr; }), program)
        << "no non-real-time effects dialog";
    program.ClickBoxButton(dialog, kTakeChainApplyAsWave);
    ASSERT_TAKE_CHAIN_STEP(program.WaitUntil([&] { return TakeChainDialog(program) == nullptr; }), program);
  }, take);
}

TEST(TakeRenderChainJourney, TheNewTakeHoldsTheEventsPitchShiftAndVarispeed) {
  const std::wstring work = WorkFolder(L"take render chain");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kTakeChainToneSeconds, kTakeChainToneHz, made));
  const Sound source = ReadWave(tone);
  ASSERT_EQ(source.rate, uint32_t(kTakeChainRate));
  const int64_t toneFrames = source.Frames();
  const double toneDb = ToneLevelDb(source, 0, kTakeChainToneHz, kTakeChainEdgeFrames, toneFrames - kTakeChainEdgeFrames);
  const struct {
    const char* name;
    double semitones, rate;
    uint32_t stretch;
    bool loop;
    double heardHz;
    double toneShare;  // of the event's length, the part the tone covers in the take
  } cases[] = {
      {"an octave up", 12.0, 1.0, 0, false, 2.0 * kTakeChainToneHz, 1.0},
      {"an octave down", -12.0, 1.0, 0, false, 0.5 * kTakeChainToneHz, 1.0},
      // The tone runs out halfway through the event: a looped event starts it again.
      {"twice the rate as a varispeed", 0.0, 2.0, kTakeChainVarispeedBit, false, 2.0 * kTakeChainToneHz, 0.5},
      {"twice the rate as a varispeed, looped", 0.0, 2.0, kTakeChainVarispeedBit, true, 2.0 * kTakeChainToneHz, 1.0},
  };
  int n = 0;
  std::set<std::wstring> taken;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring case_ = std::to_wstring(++n);
    const std::wstring edited = work + L"shifted " + case_ + L".tav", saved = work + L"applied " + case_ + L".tav";
    ASSERT_NO_FATAL_FAILURE(TakeChainEditEventProject(made, edited, [&](QZEVENT* event) {
      event->audio.pitch = c.semitones;
      event->rate = c.rate;
      event->audio.stretch = c.stretch;
      event->flags = c.loop ? event->flags | kTakeChainLoopFlag : event->flags & ~kTakeChainLoopFlag;
    }));
    std::wstring take;
    ASSERT_NO_FATAL_FAILURE(TakeChainApplyAsWave(edited, saved, taken, &take));
    taken.insert(take);
    const Sound ours = ReadWave(take);
    ASSERT_EQ(ours.rate, uint32_t(kTakeChainRate)) << Narrow(take);
    ASSERT_EQ(ours.channels, source.channels) << Narrow(take);
    const int64_t toneEnd = int64_t(double(toneFrames) * c.toneShare);
    ASSERT_GE(ours.Frames(), toneEnd) << "the take is shorter than the event";
    for (int channel = 0; channel < ours.channels; ++channel) {
      SCOPED_TRACE("channel " + std::to_string(channel));
      const int64_t from = kTakeChainEdgeFrames, to = toneEnd - kTakeChainEdgeFrames;
      EXPECT_NEAR(ToneLevelDb(ours, channel, c.heardHz, from, to), toneDb, kTakeChainLevelSlackDb)
          << "the tone is not heard at its new pitch";
      EXPECT_LT(ToneLevelDb(ours, channel, kTakeChainToneHz, from, to), toneDb - kTakeChainGoneDb)
          << "the tone is still heard at its own pitch";
      if (c.toneShare < 1.0) {
        EXPECT_LT(ToneLevelDb(ours, channel, c.heardHz, toneEnd + kTakeChainEdgeFrames, ours.Frames()),
                  toneDb - kTakeChainGoneDb)
            << "the take goes on past the tone's end";
      }
    }
  }
}

// The event's channel mode, as its take's Channels submenu sets it, is in
// its new take: a stereo file of a 1 kHz tone on the left and a 500 Hz tone
// on the right becomes the take sox's remix of it makes (a mono file of the
// one channel a mode plays alone).
TEST(TakeRenderChainJourney, TheNewTakeHoldsTheEventsChannelMode) {
  const std::wstring work = WorkFolder(L"take render channels");
  const std::wstring tones = work + L"tones.wav", made = work + L"made.tav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kTakeChainRate), "-b", "16", "-c", "2", UnixPath(tones),
                                   "synth", std::to_string(kTakeChainToneSeconds), "sine",
                                   std::to_string(kTakeChainToneHz), "sine", std::to_string(kTakeChainToneHz / 2),
                                   "vol", "0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tones), made));
  const struct {
    const char* name;
    int32_t channelMode;
    std::vector<std::string> remix;  // sox's remix of the file's channels (0: silence), one a channel
  } cases[] = {
      {"swapped", kTakeChainChannelsSwapped, {"2", "1"}},
      // One channel: the take is a mono file of it (and plays on both sides).
      {"left only", kTakeChainChannelsLeftOnly, {"1"}},
      {"right only", kTakeChainChannelsRightOnly, {"2"}},
      {"left muted", kTakeChainChannelsLeftMuted, {"0", "2"}},
  };
  int n = 0;
  std::set<std::wstring> taken;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring case_ = std::to_wstring(++n);
    const std::wstring edited = work + L"channels " + case_ + L".tav", saved = work + L"applied " + case_ + L".tav";
    const std::wstring reference = work + L"sox " + case_ + L".f32";
    std::vector<std::string> arguments = {UnixPath(tones), "-t", "raw", "-e", "floating-point", "-b", "32",
                                          UnixPath(reference), "remix"};
    arguments.insert(arguments.end(), c.remix.begin(), c.remix.end());
    ASSERT_EQ(RunHostProgram("sox", arguments, work), 0u);
    ASSERT_NO_FATAL_FAILURE(
        TakeChainEditEventProject(made, edited, [&](QZEVENT* event) { event->audio.channelMode = c.channelMode; }));
    std::wstring take;
    ASSERT_NO_FATAL_FAILURE(TakeChainApplyAsWave(edited, saved, taken, &take));
    taken.insert(take);
    const Sound ours = ReadWave(take);
    ASSERT_EQ(ours.rate, uint32_t(kTakeChainRate)) << Narrow(take);
    ExpectChannelsOfSox(ours, ReadRawFloats(reference, kTakeChainRate, int(c.remix.size())), c.name);
  }
}

// The little-endian 32-bit word at `at`.
uint32_t TakeChainU32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// A WAV file's chunks by their four-letter ids (the first of each), after
// the RIFF header.
std::map<std::string, std::string> TakeChainChunks(const std::string& file) {
  std::map<std::string, std::string> chunks;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = TakeChainU32(file, at + 4);
    if (at + 8 + size > file.size()) break;
    chunks.emplace(file.substr(at, 4), file.substr(at + 8, size));
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// The media file's markers and regions inside the event's part of it are in
// the new take's file, counted from the part's start; those outside are not.
// The tone's file (2 s) is given cue points as any program writes them, its
// event plays 1 s of it from 0.5 s in.
TEST(TakeRenderChainJourney, TheNewTakeKeepsTheMarkersOfTheEventsSpan) {
  const std::wstring work = WorkFolder(L"take render markers");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 2, kTakeChainToneHz, made));
  constexpr int64_t kSecond = 10000000, kOffset = kSecond / 2, kLength = kSecond;
  const std::vector<QzWriterMarker> markers = {
      {kSecond / 4, 0, false, L"before"},
      {kSecond * 3 / 4, 0, false, L"inside"},
      {kSecond, kSecond / 4, true, L"verse"},
      {kSecond * 7 / 4, 0, false, L"after"},
  };
  {
    std::string file = ReadText(tone);
    const Sound source = ReadWave(tone);
    const std::vector<uint8_t> chunks = QzWave_PackMarkerChunks(markers, {}, source.rate, source.Frames());
    ASSERT_FALSE(chunks.empty());
    file.append(chunks.begin(), chunks.end());
    const uint32_t riff = uint32_t(file.size() - 8);
    for (int b = 0; b < 4; ++b) file[4 + b] = char(riff >> (8 * b));
    WriteText(tone, file);
  }
  const std::wstring edited = work + L"part.tav", saved = work + L"applied.tav";
  ASSERT_NO_FATAL_FAILURE(TakeChainEditEventProject(made, edited, [&](QZEVENT* event) {
    event->activeTake->offset = kOffset;
    event->length = kLength;
  }));
  std::wstring take;
  ASSERT_NO_FATAL_FAILURE(TakeChainApplyAsWave(edited, saved, {}, &take));
  const std::string file = ReadText(take);
  const std::map<std::string, std::string> chunks = TakeChainChunks(file);
  ASSERT_TRUE(chunks.count("cue ")) << "no cue points in " << Narrow(take);
  const std::string& cue = chunks.at("cue ");
  auto u32 = [&](size_t at) { return TakeChainU32(cue, at); };
  constexpr size_t kCuePointBytes = 24, kSampleOffsetAt = 20;
  ASSERT_EQ(u32(0), 2u) << "the marker and the region inside the event's part";
  EXPECT_EQ(u32(4 + kSampleOffsetAt), uint32_t(kTakeChainRate / 4)) << "\"inside\", 0.75 s less 0.5 s";
  EXPECT_EQ(u32(4 + kCuePointBytes + kSampleOffsetAt), uint32_t(kTakeChainRate / 2)) << "\"verse\", 1 s less 0.5 s";
  ASSERT_TRUE(chunks.count("LIST"));
  const std::string& labels = chunks.at("LIST");
  EXPECT_NE(labels.find("inside"), std::string::npos);
  EXPECT_NE(labels.find("verse"), std::string::npos);
  EXPECT_NE(labels.find("rgn "), std::string::npos) << "\"verse\" kept as a region";
  EXPECT_EQ(labels.find("before"), std::string::npos);
  EXPECT_EQ(labels.find("after"), std::string::npos);
}

// Tools > Audio > Open Copy in Audio Editor on an event that plays 1 s of a
// 2-second tone from 0.5 s in: the new take is a copy of that part in the
// media's own format (sox's trim of the file, within a 16-bit step), the
// event plays it, and the audio editor the preferences name (a batch file
// that writes what it was given) starts on it.
TEST(TakeRenderChainJourney, OpenCopyInAudioEditorCopiesTheEventsPartAndOpensIt) {
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"take render open copy");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 2, kTakeChainToneHz, made));
  const std::wstring editor = work + L"editor.bat", written = work + L"given.txt";
  {
    std::ofstream out(editor.c_str(), std::ios::binary | std::ios::trunc);
    out << "@echo %* > \"" << Narrow(written) << "\"\r\n";
  }
  DeleteFileW(written.c_str());
  StoreText(L"11191", editor.c_str());  // the sound editor
  StoreNumber(L"11192", 0);             // started through its own path
  StoreNumber(L"10401", 1);             // no question before an editor starts
  const std::wstring edited = work + L"part.tav", saved = work + L"copied.tav";
  ASSERT_NO_FATAL_FAILURE(TakeChainEditEventProject(made, edited, [&](QZEVENT* event) {
    event->activeTake->offset = 10000000 / 2;
    event->length = 10000000;
  }));
  std::wstring take;
  ASSERT_NO_FATAL_FAILURE(TakeChainRunCommand(edited, saved, {}, CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR, false,
                                              [](RunningProgram&) {}, &take));
  const Sound source = ReadWave(tone), ours = ReadWave(take);
  ASSERT_EQ(ours.rate, source.rate) << Narrow(take);
  ASSERT_EQ(ours.channels, source.channels) << Narrow(take);
  EXPECT_EQ(ours.Frames(), int64_t(source.rate)) << "the event's one second";
  const std::wstring reference = work + L"sox part.f32";
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "f32", UnixPath(reference), "trim", "0.5", "1"}, work), 0u);
  ExpectChannelsOfSox(ours, ReadRawFloats(reference, source.rate, source.channels), "the copy");
  std::string given;
  for (int i = 0; i < 200 && given.empty(); ++i) {  // the editor runs beside the program
    given = ReadText(written);
    if (given.empty()) Sleep(50);
  }
  const std::wstring name = take.substr(take.find_last_of(L'\\') + 1);
  EXPECT_NE(given.find(Narrow(name)), std::string::npos) << "the editor was given: " << given;
}

}  // namespace
}  // namespace journey
