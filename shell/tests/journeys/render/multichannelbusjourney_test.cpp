// A script chooses buses for multichannel renders as a user runs it from the
// command line on an empty project: a 440 Hz tone on a track fed to a first
// bus, a 1000 Hz tone on a track fed to a second, the first bus's stereo mix
// first, the second's stereo mix next and its mono fold last. The render
// through the project's own wave template is one file of five channels that
// holds each bus's mix in its place, as sox lays the two tones side by side
// (the fold the mean of the second's two sides); the saved project, rendered
// again from the command line, makes the same five channels. A bus chosen
// for no render leaves a render the usual stereo master. In File > Render
// As, Channel Mapping lists the master's stereo and mono rows; the space
// key checks each, and the wave render holds the tone's two sides and their
// mean after them, as sox remixes them. Render As's Multichannel Bus Routing
// switched on with no bus chosen is refused with a box and the dialog stays;
// switched off, the render is the tone's stereo mix as sox reads it. A
// script shows Channel Mapping; the user checks the master's mono row and
// the script's render is that fold, as sox folds the tone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <commctrl.h>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace multichannel_bus {

constexpr long kRoutedRate = 44100;
constexpr int kRoutedSeconds = 2;
constexpr int kFirstHertz = 440;
constexpr int kSecondHertz = 1000;
constexpr int kRoutedChannels = 5;  // two stereo mixes and a mono fold

constexpr const char* kRoutingScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, B = Tavro.Bus;\r\n"
    "var S = 10000000, args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var own = R.Template(R.Find('.wav'), 0);\r\n"
    "var first = P.AddTrack(2), second = P.AddTrack(2);\r\n"
    "M.Add(args[0]); M.Add(args[1]);\r\n"
    "E.AddTake(first, T.AddEvent(first, 0, 2 * S), args[0]);\r\n"
    "E.AddTake(second, T.AddEvent(second, 0, 2 * S), args[1]);\r\n"
    "var a = P.AddBus(1), b = P.AddBus(1);\r\n"
    "T.OutputBus(first) = a; T.OutputBus(second) = b;\r\n"
    "own.Render(args[2], 0, 2 * S);\r\n"
    "B.MultichannelEnabled(a, 2) = true; B.MultichannelOrder(a, 2) = 1;\r\n"
    "B.MultichannelEnabled(b, 2) = true; B.MultichannelOrder(b, 2) = 2;\r\n"
    "B.MultichannelEnabled(b, 1) = true; B.MultichannelOrder(b, 1) = 3;\r\n"
    "own.Render(args[3], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[4]), 'saved');\r\n";

int NoToSaving(const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; }

TEST(MultichannelBusJourney, TheBusesAScriptChoosesGoSideBySideIntoOneFileAsSoxLaysTheirTones) {
  const StoreSnapshot store;  // renders and scripts keep the last format, folder and switch
  const std::wstring work = WorkFolder(L"multichannel bus");
  const std::wstring low = work + L"low.wav", high = work + L"high.wav", empty = work + L"empty.tav";
  const std::wstring plain = work + L"plain.wav", routed = work + L"routed.wav", saved = work + L"routed.tav";
  const std::wstring again = work + L"again.wav", script = work + L"routing.js";
  const std::wstring mixed = work + L"sox mixed.f32", laid = work + L"sox laid.f32";
  for (const std::wstring& out : {plain, routed, saved, again, mixed, laid}) DeleteFileW(out.c_str());
  ASSERT_EQ(MakeSoxTone(low, kRoutedRate, kRoutedSeconds, kFirstHertz, work), 0u);
  ASSERT_EQ(MakeSoxTone(high, kRoutedRate, kRoutedSeconds, kSecondHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kRoutingScript));
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(
      empty, script, low + L"|" + high + L"|" + plain + L"|" + routed + L"|" + saved, saved));

  // The peer: both tones mixed (the master before any bus was chosen), and
  // the two laid side by side with the second's mean after them.
  ASSERT_EQ(RunHostProgram("sox",
                           {"-m", "-v", "1", UnixPath(low), "-v", "1", UnixPath(high), "-t", "raw", "-e",
                            "floating-point", "-b", "32", UnixPath(mixed)},
                           work),
            0u);
  ASSERT_EQ(RunHostProgram("sox",
                           {"-M", UnixPath(low), UnixPath(high), "-t", "raw", "-e", "floating-point", "-b", "32",
                            UnixPath(laid), "remix", "1", "2", "3", "4", "3v0.5,4v0.5"},
                           work),
            0u);

  const Sound before = ReadWave(plain);
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(before, ReadRawFloats(mixed, kRoutedRate, 2), "no bus chosen"));
  const Sound ours = ReadWave(routed);
  ASSERT_EQ(ours.rate, static_cast<uint32_t>(kRoutedRate));
  const Sound theirs = ReadRawFloats(laid, kRoutedRate, kRoutedChannels);
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(ours, theirs, "the script's render"));

  ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(saved, again));
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(ReadWave(again), theirs, "the saved project's render"));
}

constexpr WPARAM kFileRenderAs = 32134;  // File > Render As...
constexpr int kRenderAsPath = 1001, kRenderAsFormat = 1076, kRenderAsTemplate = 1071, kRenderAsChannels = 1055;
constexpr int kMappingList = 1983;
constexpr UINT kCheckedState = INDEXTOSTATEIMAGEMASK(2);

bool RowChecked(HWND list, int row) {
  return (SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == kCheckedState;
}

void PressKey(HWND window, UINT key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// The program started on `project`, File > Render As open on the wave
// format, `typed` as its file and the project's settings as its template.
void OpenWaveRenderAs(RunningProgram& program, const std::wstring& project, const std::wstring& typed, HWND* dialog) {
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, kFileRenderAs, 0);
  ASSERT_TRUE(program.WaitUntil([&] {
    *dialog = program.OpenBox();
    return *dialog && WindowText(*dialog) == L"Render As";
  })) << program.Failure();
  std::string seen;
  ASSERT_TRUE(ChooseItem(*dialog, kRenderAsFormat, L"wav", &seen)) << seen;
  SendMessageW(GetDlgItem(*dialog, kRenderAsPath), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
  ASSERT_TRUE(ChooseItem(*dialog, kRenderAsTemplate, L"Project Settings", &seen)) << seen;
}

TEST(MultichannelBusJourney, ChannelMappingInRenderAsPutsTheMastersStereoAndMonoRowsIntoTheFile) {
  const StoreSnapshot store;  // renders and scripts keep the last format, folder and switch
  const std::wstring work = WorkFolder(L"channel mapping");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav", typed = work + L"mapped.wav";
  const std::wstring reference = work + L"sox remixed.f32";
  for (const std::wstring& out : {typed, reference}) DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kRoutedSeconds, kFirstHertz, project));
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWaveRenderAs(program, project, typed, &dialog));
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kRenderAsChannels))) << "offered for the wave format";
  program.ClickBoxButton(dialog, kRenderAsChannels);
  HWND mapping = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    mapping = program.OpenBox();
    return mapping && WindowText(mapping) == L"Channel Mapping";
  })) << program.Failure();
  HWND list = GetDlgItem(mapping, kMappingList);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2) << "the master's stereo and mono rows";
  EXPECT_FALSE(RowChecked(list, 0));
  PressKey(list, VK_SPACE);
  ASSERT_TRUE(program.WaitUntil([&] { return RowChecked(list, 0); })) << "the space key checks the stereo row";
  PressKey(list, VK_DOWN);
  PressKey(list, VK_SPACE);
  ASSERT_TRUE(program.WaitUntil([&] { return RowChecked(list, 1); })) << "and the mono row below it";
  program.ClickBoxButton(mapping, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == dialog; })) << program.Failure();
  const std::wstring out = WindowText(GetDlgItem(dialog, kRenderAsPath));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
  // The rows checked are kept with the project: closing asks to save it.
  bool askedToSave = false;
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"Save") == std::wstring::npos) return 0;
    askedToSave = true;
    return IDNO;
  });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_TRUE(askedToSave) << "the checked rows would go unsaved without a word";

  ASSERT_EQ(RunHostProgram("sox",
                           {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                            "remix", "1", "2", "1v0.5,2v0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(
      ExpectChannelsOfSox(ReadWave(out), ReadRawFloats(reference, kRoutedRate, 3), "the mapped render"));
}

constexpr int kRenderAsRouting = 1056;

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

TEST(MultichannelBusJourney, RenderAsRefusesRoutingWithoutBusesAndRendersTheMixWithTheSwitchOff) {
  const StoreSnapshot store;  // renders and scripts keep the last format, folder and switch
  const std::wstring work = WorkFolder(L"routing switch");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav", typed = work + L"switched.wav";
  const std::wstring reference = work + L"sox tone.f32";
  for (const std::wstring& out : {typed, reference}) DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kRoutedSeconds, kFirstHertz, project));
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWaveRenderAs(program, project, typed, &dialog));
  HWND routing = GetDlgItem(dialog, kRenderAsRouting);
  ASSERT_TRUE(routing && IsWindowEnabled(routing)) << "offered for the wave format";
  EXPECT_FALSE(Checked(routing)) << "no buses chosen: the switch starts off";
  program.ClickBoxButton(dialog, kRenderAsRouting);
  ASSERT_TRUE(program.WaitUntil([&] { return Checked(routing); })) << "a click turns the routing on";

  // Routing on with no bus chosen: the render is refused and the dialog stays.
  program.ClickBoxButton(dialog, IDOK);
  HWND refusal = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    refusal = program.OpenBox();
    return refusal && refusal != dialog && !program.BoxText(refusal).empty();
  })) << program.Failure();
  EXPECT_NE(program.BoxText(refusal).find(L"no buses are chosen"), std::wstring::npos)
      << Narrow(program.BoxText(refusal));
  program.ClickBoxButton(refusal, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == dialog; })) << "the dialog stays";
  EXPECT_EQ(GetFileAttributesW(typed.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing rendered";

  // The switch off: the usual stereo mix.
  program.ClickBoxButton(dialog, kRenderAsRouting);
  ASSERT_TRUE(program.WaitUntil([&] { return !Checked(routing); })) << "a second click turns it off";
  const std::wstring out = WindowText(GetDlgItem(dialog, kRenderAsPath));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference)},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(ReadWave(out), ReadRawFloats(reference, kRoutedRate, 2), "the mix"));
}

// Templates that do not fit the project are refused at OK with the reason,
// and the dialog stays for another choice; nothing is rendered.
TEST(MultichannelBusJourney, RenderAsRefusesTemplatesThatDoNotFitTheProjectAndSaysWhy) {
  const StoreSnapshot store;  // renders and scripts keep the last format, folder and switch
  const std::wstring work = WorkFolder(L"template fit");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav", typed = work + L"refused.wav";
  DeleteFileW(typed.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kRoutedSeconds, kFirstHertz, project));
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWaveRenderAs(program, project, typed, &dialog));
  ASSERT_FALSE(Checked(GetDlgItem(dialog, kRenderAsRouting))) << "no buses chosen: the routing is off";
  struct Case {
    const char* what;
    const wchar_t* format;
    const wchar_t* templateName;
    const wchar_t* reason;
  } cases[] = {
      {"a 5.1 template in a stereo project", L"wav", L"48,000 Hz, 24 Bit, 5.1 Surround, PCM",
       L"more than two channels, and the project's master bus is stereo"},
      {"a video template for a project without video", L"avi", L"PAL DV", L"no video to render"},
  };
  for (const Case& c : cases) {
    std::string seen;
    ASSERT_TRUE(ChooseItem(dialog, kRenderAsFormat, c.format, &seen)) << c.what << ": " << seen;
    ASSERT_TRUE(ChooseItem(dialog, kRenderAsTemplate, c.templateName, &seen)) << c.what << ": " << seen;
    const std::wstring out = WindowText(GetDlgItem(dialog, kRenderAsPath));
    program.ClickBoxButton(dialog, IDOK);
    HWND refusal = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      refusal = program.OpenBox();
      return refusal && refusal != dialog && !program.BoxText(refusal).empty();
    })) << c.what << ": " << program.Failure();
    EXPECT_NE(program.BoxText(refusal).find(c.reason), std::wstring::npos)
        << c.what << ": " << Narrow(program.BoxText(refusal));
    program.ClickBoxButton(refusal, IDOK);
    ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == dialog; })) << c.what << ": the dialog stays";
    EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << c.what << ": nothing rendered";
  }
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AnswerBoxes(&NoToSaving);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

constexpr WPARAM kToolsRunScript = 33119;  // Tools > Scripting > Run Script...

// The script's text: the wave format's own template rendered to `out`,
// then the project saved as `marker` once the render is done.
std::string RenderAndMarkScript(const std::wstring& out, const std::wstring& marker) {
  auto literal = [](const std::wstring& path) {
    std::string text;
    for (wchar_t c : path) text += c == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
    return text;
  };
  return "Tavro.Renderer.Template(Tavro.Renderer.Find('.wav'), 0).Render('" + literal(out) +
         "', 0, 20000000);\r\nTavro.SaveProjectAs('" + literal(marker) + "');\r\n";
}

// Buses chosen turn the routing on; the switch turned off in Render As
// holds for that render and for a script's render after it.
TEST(MultichannelBusJourney, TheSwitchTurnedOffInRenderAsHoldsForAScriptsRenderToo) {
  const StoreSnapshot store;  // renders and scripts keep the last format, folder and switch
  const std::wstring work = WorkFolder(L"switch kept");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav", typed = work + L"dialog.wav";
  const std::wstring scripted = work + L"scripted.wav", marker = work + L"marker.tav", script = work + L"render.js";
  const std::wstring reference = work + L"sox tone.f32";
  for (const std::wstring& out : {typed, scripted, marker, reference}) DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kRoutedSeconds, kFirstHertz, project));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, RenderAndMarkScript(scripted, marker)));
  RunningProgram program;
  HWND dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWaveRenderAs(program, project, typed, &dialog));
  HWND routing = GetDlgItem(dialog, kRenderAsRouting);
  program.ClickBoxButton(dialog, kRenderAsChannels);
  HWND mapping = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    mapping = program.OpenBox();
    return mapping && WindowText(mapping) == L"Channel Mapping";
  })) << program.Failure();
  HWND list = GetDlgItem(mapping, kMappingList);
  // Both rows: routed, the file would hold three channels, not the mix's two.
  PressKey(list, VK_SPACE);
  ASSERT_TRUE(program.WaitUntil([&] { return RowChecked(list, 0); })) << "the space key checks the stereo row";
  PressKey(list, VK_DOWN);
  PressKey(list, VK_SPACE);
  ASSERT_TRUE(program.WaitUntil([&] { return RowChecked(list, 1); })) << "and the mono row below it";
  program.ClickBoxButton(mapping, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == dialog; })) << program.Failure();
  ASSERT_TRUE(Checked(routing)) << "buses chosen turn the routing on";
  program.ClickBoxButton(dialog, kRenderAsRouting);
  ASSERT_TRUE(program.WaitUntil([&] { return !Checked(routing); })) << "a click turns it off";
  const std::wstring out = WindowText(GetDlgItem(dialog, kRenderAsPath));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");

  // Tools > Run Script on the file chosen in its Open dialog.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, kToolsRunScript, 0);
  HWND open = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr; })) << program.Failure();
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  HWND name = GetDlgItem(open, kFileNameCombo);
  if (!name) name = GetDlgItem(open, kFileNameEdit);
  ASSERT_NE(name, nullptr) << Narrow(program.BoxText(open));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script.c_str()));
  program.ClickBoxButton(open, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }))
      << program.Failure();
  program.AnswerBoxes(&NoToSaving);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference)},
                           work),
            0u);
  const Sound mix = ReadRawFloats(reference, kRoutedRate, 2);
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(ReadWave(out), mix, "Render As with the switch off"));
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(ReadWave(scripted), mix, "the script's render after it"));
}

constexpr const char* kMappingScript =
    "var S = 10000000, args = Tavro.Arguments.split('|');\r\n"
    "if (!Tavro.Project.ShowBusMapping()) throw new Error('the mapping was cancelled');\r\n"
    "Tavro.Renderer.Template(Tavro.Renderer.Find('.wav'), 0).Render(args[0], 0, 2 * S);\r\n"
    "if (!Tavro.SaveProjectAs(args[1])) throw new Error('not saved');\r\n";

TEST(MultichannelBusJourney, AScriptShowsChannelMappingAndRendersTheRowTheUserChecks) {
  const StoreSnapshot store;  // renders and scripts keep the last format, folder and switch
  const std::wstring work = WorkFolder(L"script mapping");
  const std::wstring tone = work + L"tone.wav", project = work + L"tone.tav", out = work + L"folded.wav";
  const std::wstring saved = work + L"mapped.tav", script = work + L"mapping.js", reference = work + L"sox fold.f32";
  for (const std::wstring& file : {out, saved, reference}) DeleteFileW(file.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, kRoutedSeconds, kFirstHertz, project));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kMappingScript));
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(out + L"|" + saved) +
                            L" -SCRIPT:" + Quoted(script)))
      << program.Failure();
  HWND mapping = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    mapping = program.OpenBox();
    return mapping && WindowText(mapping) == L"Channel Mapping";
  })) << program.Failure();
  HWND list = GetDlgItem(mapping, kMappingList);
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2) << "the master's stereo and mono rows";
  PressKey(list, VK_DOWN);
  PressKey(list, VK_SPACE);
  ASSERT_TRUE(program.WaitUntil([&] { return RowChecked(list, 1); })) << "the space key checks the mono row";
  EXPECT_FALSE(RowChecked(list, 0));
  program.ClickBoxButton(mapping, IDOK);
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  ASSERT_EQ(GetFileAttributesW(saved.c_str()) != INVALID_FILE_ATTRIBUTES, true)
      << "the script went on after OK: " << Narrow(program.BoxText(program.OpenBox()));
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  ASSERT_EQ(RunHostProgram("sox",
                           {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(reference),
                            "remix", "1v0.5,2v0.5"},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(ExpectChannelsOfSox(ReadWave(out), ReadRawFloats(reference, kRoutedRate, 1), "the fold"));
}

}  // namespace multichannel_bus
}  // namespace journey
