// An assignable effect's input fader, as a user meets it in the render: a
// tone on a track whose own fader is closed reaches the master only through
// the track's send into an assignable effect (before the track's fader, at
// unity), whose input fader stands at half on the left and a quarter on the
// right. tavro.exe opens the saved project and renders it to a wave file,
// which holds the tone as sox scales it by those two gains, sample for
// sample within the file's rounding. The project keeps the input fader: the
// render comes from the file.
//
// The same send removed through Tools > Audio > Remove Assignable FX (its row
// picked in the list, OK) and brought back with Ctrl+Z: the projects saved
// after each hold no send, then the send again with its name, its input
// fader and the track's send to it as before. F1 in that dialog names its
// help topic in the status bar (there is no help viewer) and keeps it open.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "audio/projectmixer.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "model/services/hostmixer.h"
#include "persistence/projectsave.h"
#include "effectsui/listchooser.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr int kRate = 44100;  // the new project's rate: the render needs no conversion
constexpr double kInputLeft = 0.5, kInputRight = 0.25;
// sox's two sines: the first on the left, the second on the right.
constexpr double kTones[2] = {1000.0, 1500.0};
// The render's 16-bit rounding and the tone's own, in steps of the last bit.
constexpr float kRoundingSteps = 2.0f;


// The tone's project as tavro.exe made it, given an assignable effect that
// the track feeds and whose input fader the user set; the track's own fader closed.
void AddFxSendWithInputFader(const std::wstring& made, const std::wstring& saved) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(SUCCEEDED(Project_ApplyLoadedMixerState(project)));
  if (!project->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  ASSERT_EQ(Project_AddFxSendChannel(project, nullptr, FALSE), S_OK);
  MixerChannel* fx = Project_GetFxSendBus(project, 0);
  ASSERT_NE(fx, nullptr);
  ASSERT_EQ(fx->SetInputLevel(kInputLeft, 0x1), S_OK);
  ASSERT_EQ(fx->SetInputLevel(kInputRight, 0x2), S_OK);
  QZTRACK* track = nullptr;
  for (int t = 0; t < Project_GetTrackCount(project) && !track; ++t) {
    QZTRACK* candidate = Project_GetTrackAt(project, t);
    if (candidate && candidate->type == QZTRACK_AUDIO) track = candidate;
  }
  ASSERT_NE(track, nullptr) << "the tone's track";
  track->audio.volume = 0.0f;
  track->audio.fxSends[0] = QZSENDENTRY{0, 1.0f};  // before the fader, at unity
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  // The saved file holds the input fader.
  QZPROJECT* reopened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &reopened, FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_ApplyLoadedMixerState(reopened)));
  if (!reopened->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(reopened, 0), S_OK);
  }
  MixerChannel* kept = Project_GetFxSendBus(reopened, 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetInputLevel(0), kInputLeft);
  EXPECT_EQ(kept->GetInputLevel(1), kInputRight);
  Project_ReleaseChannelLists(reopened, 0, TRUE);
  Project_Destroy(reopened, TRUE, FALSE);
}

TEST(FxSendJourney, TheInputFaderOfAnAssignableEffectScalesWhatTheRenderHolds) {
  const std::wstring work = WorkFolder(L"fx send input fader");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"fx.tav";
  const std::wstring out = work + L"fx.wav", reference = work + L"sox.f32";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kRate), "-b", "16", "-c", "2", UnixPath(tone), "synth",
                                   "2", "sine", "1000", "sine", "1500", "vol", "0.5"},
                           work),
            0u);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(tone) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(AddFxSendWithInputFader(made, saved));
  {
    // The user opens the project, then renders it (the render's command handed to the running program).
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    program.AllowBoxes(true);
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out) + L" -EXIT"), 0u);
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  // The peer: sox scales each channel of the tone by its gain.
  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                                   "remix", "1v" + std::to_string(kInputLeft), "2v" + std::to_string(kInputRight)},
                           work),
            0u);
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kRate, 2);
  ASSERT_EQ(ours.channels, 2);
  ASSERT_EQ(ours.rate, uint32_t(kRate));
  ASSERT_GE(ours.Frames(), theirs.Frames()) << "the render holds the whole tone";
  const float step = 1.0f / 32768.0f;
  int64_t worst = -1;
  float worstDifference = 0.0f;
  for (int64_t n = 0; n < theirs.Frames(); ++n)
    for (int channel = 0; channel < 2; ++channel) {
      const size_t i = size_t(2 * n + channel);
      const float difference = std::fabs(ours.samples[i] - theirs.samples[i]);
      if (difference > worstDifference) worstDifference = difference, worst = n;
    }
  EXPECT_LE(worstDifference, kRoundingSteps * step)
      << "frame " << worst << ": " << worstDifference / step << " steps of the last bit from sox's";
  // The two channels at their own gains (a fader that plays both at one gain differs by 6 dB).
  const int64_t edge = kRate / 10;
  const int64_t to = theirs.Frames() - edge;
  for (int channel = 0; channel < 2; ++channel)
    for (const double frequency : {1000.0, 1500.0})
      std::printf("channel %d, %.0f Hz: %.2f dB, sox's %.2f dB\n", channel, frequency,
                  ToneLevelDb(ours, channel, frequency, edge, to), ToneLevelDb(theirs, channel, frequency, edge, to));
  for (int channel = 0; channel < 2; ++channel)
    EXPECT_NEAR(ToneLevelDb(ours, channel, kTones[channel], edge, to),
                ToneLevelDb(theirs, channel, kTones[channel], edge, to), 0.05)
        << "channel " << channel;
}

// What a saved project holds of its first assignable effect and the tone
// track's send to it.
struct SendSeen {
  HRESULT opened = E_FAIL;
  int32_t sends = -1;
  std::wstring name;
  double inputLeft = 0.0, inputRight = 0.0;
  float trackSend = -1.0f;
};

SendSeen ReadSend(const std::wstring& path) {
  SendSeen seen;
  HostMixerForEdits host;
  if (!host.Up()) return seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  // As the program takes an opened project: the channels from the file's records.
  HostMixer_TakeProject(project, nullptr);
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  seen.sends = Project_GetFxSendCount(project);
  if (MixerChannel* fx = Project_GetFxSendBus(project, 0)) {
    seen.name = fx->GetName();
    seen.inputLeft = fx->GetInputLevel(0);
    seen.inputRight = fx->GetInputLevel(1);
  }
  for (int t = 0; t < Project_GetTrackCount(project); ++t) {
    QZTRACK* track = Project_GetTrackAt(project, t);
    if (track && track->type == QZTRACK_AUDIO) {
      seen.trackSend = track->audio.fxSends[0].value;
      break;
    }
  }
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// The saved file once the running program wrote it whole.
SendSeen SaveAndReadSend(RunningProgram& program, const std::wstring& path) {
  SendSeen seen;
  if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(path))) return seen;
  program.WaitUntil([&] {
    seen = ReadSend(path);
    return SUCCEEDED(seen.opened);
  });
  return seen;
}

TEST(FxSendJourney, ARemovedAssignableEffectComesBackWithItsSettingsOnUndo) {
  const std::wstring work = WorkFolder(L"fx send removal undo");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"send.tav";
  const std::wstring removed = work + L"removed.tav", undone = work + L"undone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_NO_FATAL_FAILURE(AddFxSendWithInputFader(made, saved));
  const SendSeen first = ReadSend(saved);
  ASSERT_EQ(first.sends, 1);
  ASSERT_EQ(first.trackSend, 1.0f);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  // Tools > Audio > Remove Assignable FX: the send's row, then OK (the
  // chooser is a dialog the waits must not take for a box that stops them).
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_AUDIO_REMOVE_FX, 0);
  HWND chooser = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(L"Remove Assignable FX")) != nullptr; }))
      << program.Failure();
  HWND list = GetDlgItem(chooser, kListChooserIdList);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; })) << program.Failure();
  RECT row{};
  ASSERT_TRUE(program.AskRect(list, LB_GETITEMRECT, 0, &row));
  program.Click(list, POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LB_GETSEL, 0, 0) > 0; })) << program.Failure();
  program.ClickBoxButton(chooser, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  program.AllowBoxes(false);

  const SendSeen gone = SaveAndReadSend(program, removed);
  ASSERT_TRUE(SUCCEEDED(gone.opened));
  EXPECT_EQ(gone.sends, 0) << "the send was removed";

  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  const SendSeen back = SaveAndReadSend(program, undone);
  ASSERT_TRUE(SUCCEEDED(back.opened));
  EXPECT_EQ(back.sends, 1) << "Ctrl+Z brought the send back";
  // The program saves the name it shows: a send the user never named comes
  // back under its own ("FX 1"; this process has no string table to name it).
  EXPECT_EQ(back.name, first.name.empty() ? std::wstring(L"FX 1") : first.name);
  EXPECT_EQ(back.inputLeft, kInputLeft);
  EXPECT_EQ(back.inputRight, kInputRight);
  EXPECT_EQ(back.trackSend, first.trackSend) << "the track's send to it";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(FxSendJourney, F1InTheRemoveAssignableFxDialogNamesItsTopic) {
  const std::wstring work = WorkFolder(L"fx send removal help");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"send.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_NO_FATAL_FAILURE(AddFxSendWithInputFader(made, saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_AUDIO_REMOVE_FX, 0);
  HWND chooser = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(L"Remove Assignable FX")) != nullptr; }))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == chooser; })) << "the dialog is not in front";
  const std::wstring topic = L"Help topic 99213";
  EXPECT_NE(WindowText(bar).rfind(topic, 0), 0u) << "the topic is named before F1";
  TapKeys({VK_F1});
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(bar).rfind(topic, 0) == 0; }))
      << "the status bar shows \"" << Narrow(WindowText(bar)) << "\"";
  EXPECT_TRUE(IsWindow(chooser)) << "F1 closed the dialog";
  program.ClickBoxButton(chooser, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Four assignable effects told apart by their input faders (a fifth, a
// tenth, ... of unity on both sides), saved by tavro.exe's own code.
constexpr double kRemovalInputs[] = {0.2, 0.4, 0.6, 0.8};

void AddFourFxSends(const std::wstring& made, const std::wstring& saved) {
  HostMixerForEdits host;
  ASSERT_TRUE(host.Up());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(SUCCEEDED(Project_ApplyLoadedMixerState(project)));
  if (!project->audioProps->channels) {
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  }
  for (int n = 0; n < static_cast<int>(std::size(kRemovalInputs)); ++n) {
    ASSERT_EQ(Project_AddFxSendChannel(project, nullptr, FALSE), S_OK);
    MixerChannel* fx = Project_GetFxSendBus(project, n);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->SetInputLevel(kRemovalInputs[n], 0x3), S_OK);
  }
  ASSERT_EQ(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
}

// The left input fader of every assignable effect a saved project holds, in
// order; `opened` the open's result.
std::vector<double> SavedSendInputs(const std::wstring& path, HRESULT* opened) {
  std::vector<double> inputs;
  *opened = E_FAIL;
  HostMixerForEdits host;
  if (!host.Up()) return inputs;
  QZPROJECT* project = nullptr;
  *opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(*opened) || !project) return inputs;
  HostMixer_TakeProject(project, nullptr);
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  for (int n = 0; n < Project_GetFxSendCount(project); ++n)
    if (MixerChannel* fx = Project_GetFxSendBus(project, n)) inputs.push_back(fx->GetInputLevel(0));
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return inputs;
}

// A row of the chooser's list clicked with the mouse, Control held when asked.
bool ClickRemovalRow(RunningProgram& program, HWND list, int row, bool control) {
  // The rows' height and the first row shown (the list scrolls nothing here).
  const LRESULT height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  RECT client{};
  if (height <= 0 || height == LB_ERR || top == LB_ERR || !GetClientRect(list, &client)) return false;
  const POINT at{client.right / 2, static_cast<LONG>((row - top) * height + height / 2)};
  if (at.y >= client.bottom) return false;
  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_CONTROL;
  if (control) SendInput(1, &key, sizeof(INPUT));
  program.Click(list, at);
  const bool selected = program.WaitUntil([&] { return SendMessageW(list, LB_GETSEL, row, 0) > 0; });
  if (control) {
    key.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof(INPUT));
  }
  return selected;
}

// Tools > Audio > Remove Assignable FX with the second and the fourth of four
// rows picked together (a click, then a Control+click) and OK: the project
// saved then keeps the first and the third, each with its own input fader.
// Removed in the order picked, the second's removal would move the fourth
// into the third's place and the fourth's index would name none.
TEST(FxSendRemovalJourney, TheSecondAndFourthOfFourPickedTogetherLeaveTheFirstAndThird) {
  const std::wstring work = WorkFolder(L"fx send removal of two");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"four.tav";
  const std::wstring removed = work + L"two.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_NO_FATAL_FAILURE(AddFourFxSends(made, saved));
  HRESULT opened = E_FAIL;
  ASSERT_EQ(SavedSendInputs(saved, &opened).size(), std::size(kRemovalInputs)) << "the four sends were not saved";

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_AUDIO_REMOVE_FX, 0);
  HWND chooser = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(L"Remove Assignable FX")) != nullptr; }))
      << program.Failure();
  HWND list = GetDlgItem(chooser, kListChooserIdList);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 4; })) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == chooser; })) << "the dialog is not in front";
  ASSERT_TRUE(ClickRemovalRow(program, list, 1, false)) << program.Failure();
  ASSERT_TRUE(ClickRemovalRow(program, list, 3, true)) << program.Failure();
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 2) << "Control+click did not add the fourth row";
  program.ClickBoxButton(chooser, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  program.AllowBoxes(false);

  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(removed))) << program.Failure();
  std::vector<double> left;
  program.WaitUntil([&] {
    left = SavedSendInputs(removed, &opened);
    return SUCCEEDED(opened);
  });
  ASSERT_TRUE(SUCCEEDED(opened)) << "the project was not saved after the removal";
  EXPECT_EQ(left, (std::vector<double>{kRemovalInputs[0], kRemovalInputs[2]}))
      << "the sends left are not the first and the third";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Tools > Audio > Remove Assignable FX made larger by its corner, dragged
// with the mouse, and cancelled: the next time the user asks for it the
// dialog comes back at that size, its list widened with it.
TEST(FxSendRemovalJourney, TheDialogComesBackAtTheSizeTheUserDraggedItTo) {
  const std::wstring work = WorkFolder(L"fx send removal size");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", saved = work + L"four.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  ASSERT_NO_FATAL_FAILURE(AddFourFxSends(made, saved));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  program.AllowBoxes(true);
  const auto open = [&] {
    PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_AUDIO_REMOVE_FX, 0);
    HWND chooser = nullptr;
    program.WaitUntil([&] {
      return (chooser = program.FindOwnWindow(L"Remove Assignable FX")) != nullptr && IsWindowVisible(chooser) &&
             GetForegroundWindow() == chooser;
    });
    return chooser;
  };
  const auto sizeOf = [](HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  constexpr LONG kWider = 120, kTaller = 80;
  HWND chooser = open();
  ASSERT_NE(chooser, nullptr) << program.Failure();
  const SIZE before = sizeOf(chooser), listBefore = sizeOf(GetDlgItem(chooser, kListChooserIdList));
  RECT frame{};
  GetWindowRect(chooser, &frame);
  POINT corner{frame.right - 2, frame.bottom - 2};
  ScreenToClient(chooser, &corner);
  program.Drag(chooser, corner, POINT{corner.x + kWider, corner.y + kTaller});
  ASSERT_TRUE(program.WaitUntil([&] { return sizeOf(chooser).cx >= before.cx + kWider / 2; }))
      << "the corner dragged did not make the dialog larger; " << program.Failure();
  const SIZE dragged = sizeOf(chooser);
  EXPECT_GT(sizeOf(GetDlgItem(chooser, kListChooserIdList)).cx, listBefore.cx) << "the list did not widen";
  program.ClickBoxButton(chooser, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();

  chooser = open();
  ASSERT_NE(chooser, nullptr) << program.Failure();
  const SIZE again = sizeOf(chooser);
  EXPECT_EQ(again.cx, dragged.cx) << "the dialog did not come back at the width it was left";
  EXPECT_EQ(again.cy, dragged.cy) << "the dialog did not come back at the height it was left";
  EXPECT_GT(sizeOf(GetDlgItem(chooser, kListChooserIdList)).cx, listBefore.cx) << "its list is not widened with it";
  program.ClickBoxButton(chooser, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
