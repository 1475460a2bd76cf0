// A script renders through a render template, as a user runs it from the
// command line: it lays a 44.1 kHz tone on an audio track, takes the wave
// class's "48,000 Hz, 24 Bit, Stereo, PCM" template from the renderer object
// and renders the first 2 s through it, then the same through template 0,
// the project's own settings. ffprobe reads each file with its template's
// rate, channels and sample size and a length within one frame of 2 s, and
// the project-settings render holds the tone's own samples.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/fileio/qzrenderinterfaces.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kToneRate = 44100;
constexpr int kToneSeconds = 4;
constexpr double kRenderSeconds = 2.0;
constexpr double kFrameSeconds = 1001.0 / 30000.0;  // one frame of the program's new project
constexpr char kTemplateName[] = "48,000 Hz, 24 Bit, Stereo, PCM";
// The template editor's name, sample rate and channel fields.
constexpr int kTemplateNameField = 1101, kTemplateRateField = 1121, kTemplateChannelsField = 1122;
constexpr DWORD kCustomizeTimeoutMs = 180000;  // a render and the script around it


std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What ffprobe says of the first audio stream.
std::map<std::string, std::string> ProbeAudio(const std::wstring& file, const std::wstring& work) {
  const std::wstring output = work + L"probe.txt";
  DeleteFileW(output.c_str());
  RunHostProgram("ffprobe",
                 {"-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name,sample_rate,channels,bits_per_sample,duration", "-of",
                  "default=noprint_wrappers=1", "-o", UnixPath(output), UnixPath(file)},
                 work);
  std::map<std::string, std::string> seen;
  std::istringstream lines(ReadText(output));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) seen[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return seen;
}

std::string Describe(const std::map<std::string, std::string>& seen) {
  std::string out;
  for (const auto& [key, value] : seen) out += key + "=" + value + " ";
  return out;
}

constexpr const char* kScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "M.Add(args[0]);\r\n"
    "var t = P.AddTrack(2), e = T.AddEvent(t, 0, 4 * S);\r\n"
    "E.AddTake(t, e, args[0]);\r\n"
    "var c = R.Find('.wav'), chosen = null;\r\n"
    "check(c >= 0, 'the wave class');\r\n"
    "for (var i = 1; i < R.TemplateCount(c); ++i) if (R.Template(c, i).Name == args[3]) chosen = R.Template(c, i);\r\n"
    "check(chosen != null && chosen.SampleRate == 48000 && chosen.Channels == 2, 'the template');\r\n"
    "chosen.Render(args[1], 0, 2 * S);\r\n"
    "R.Template(c, 0).Render(args[2], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[4]), 'saved');\r\n";

TEST(ScriptRenderJourney, AScriptRendersTwoSecondsThroughATemplateAndThroughTheProjectsOwn) {
  const std::wstring work = WorkFolder(L"script render");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", saved = work + L"rendered.tav";
  const std::wstring chosenOut = work + L"through template.wav", projectOut = work + L"project settings.wav";
  const std::vector<int16_t> samples = WriteToneWav(tone, kToneRate, kToneSeconds);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(empty) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  const std::wstring script = work + L"render.js";
  std::ofstream(script.c_str(), std::ios::binary) << kScript;
  const std::wstring arguments = tone + L"|" + chosenOut + L"|" + projectOut + L"|" +
                                 std::wstring(kTemplateName, kTemplateName + std::strlen(kTemplateName)) + L"|" + saved;
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(empty, script, arguments, saved));
  ASSERT_TRUE(FileExists(chosenOut) && FileExists(projectOut));

  const auto chosen = ProbeAudio(chosenOut, work);
  EXPECT_EQ(chosen.count("codec_name") ? chosen.at("codec_name") : "", "pcm_s24le") << Describe(chosen);
  EXPECT_EQ(std::atoi(chosen.count("sample_rate") ? chosen.at("sample_rate").c_str() : "0"), 48000) << Describe(chosen);
  EXPECT_EQ(std::atoi(chosen.count("channels") ? chosen.at("channels").c_str() : "0"), 2) << Describe(chosen);
  EXPECT_NEAR(std::atof(chosen.count("duration") ? chosen.at("duration").c_str() : "0"), kRenderSeconds, kFrameSeconds)
      << Describe(chosen);

  // Template 0 is the project's own: its file format as the saved project holds it.
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
  WAVEFORMATEX mix{}, file{};
  const HRESULT formats = Project_GetAudioFormats(project, &mix, &file);
  Project_Destroy(project, TRUE, FALSE);
  ASSERT_TRUE(SUCCEEDED(formats));
  const auto own = ProbeAudio(projectOut, work);
  EXPECT_EQ(std::atoi(own.count("sample_rate") ? own.at("sample_rate").c_str() : "0"), int(file.nSamplesPerSec))
      << Describe(own);
  EXPECT_EQ(std::atoi(own.count("channels") ? own.at("channels").c_str() : "0"), int(file.nChannels)) << Describe(own);
  EXPECT_NEAR(std::atof(own.count("duration") ? own.at("duration").c_str() : "0"), kRenderSeconds, kFrameSeconds)
      << Describe(own);
  // The project's own format: the tone's samples as they are, within a step of rounding.
  const std::string bytes = ReadText(projectOut);
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  const size_t rendered = (bytes.size() - data - 8) / 2;
  ASSERT_GE(rendered, size_t(kRenderSeconds * kToneRate) * 2);
  int wrong = 0;
  for (size_t i = 0; i < size_t(kRenderSeconds * kToneRate) * 2; ++i) {
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + data + 8 + 2 * i, 2);
    if (std::abs(v - samples[i]) > 1 && wrong++ < 3) ADD_FAILURE() << "sample " << i << ": " << v << " not " << samples[i];
  }
  EXPECT_EQ(wrong, 0);
  std::printf("through the template: %s\nthrough the project's settings: %s\n", Describe(chosen).c_str(),
              Describe(own).c_str());
}

// A script keeps the wave class's "48,000 Hz, 24 Bit, Stereo, PCM" template
// as a file, reads it back and keeps that as one of the user's templates
// under its own name; after the program has restarted, a second script
// finds the user's template among the class's (the settings store kept it)
// and renders 2 s of a tone through it: ffprobe reads the file with that
// template's rate, channels and sample size. The store is left as it was.
constexpr wchar_t kStoredTemplatesKey[] = L"Software\\Tavro Raz\\10.0\\Application\\Render Templates";

constexpr const char* kKeepScript =
    "var R = Tavro.Renderer, args = Tavro.Arguments.split('|'), c = R.Find('.wav'), t = null;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "for (var i = 1; i < R.TemplateCount(c); ++i) if (R.Template(c, i).Name == args[1]) t = R.Template(c, i);\r\n"
    "check(t != null, 'the template');\r\n"
    "t.SaveToFile(args[0]);\r\n"
    "var u = R.TemplateFromFile(args[0]);\r\n"
    "check(u.Name == t.Name && u.SampleRate == 48000 && u.BitsPerSample == 24, 'read back: ' + u.Name);\r\n"
    "u.SaveAsCustom(args[2], 'kept by a script');\r\n"
    "check(Tavro.SaveProjectAs(args[3]), 'saved');\r\n";

constexpr const char* kUseScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), c = R.Find('.wav'), mine = null;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "M.Add(args[0]);\r\n"
    "var t = P.AddTrack(2), e = T.AddEvent(t, 0, 4 * S);\r\n"
    "E.AddTake(t, e, args[0]);\r\n"
    "for (var i = 1; i < R.TemplateCount(c); ++i) if (R.Template(c, i).Name == args[1]) mine = R.Template(c, i);\r\n"
    "check(mine != null && mine.Description == 'kept by a script', 'the user\\'s template');\r\n"
    "mine.Render(args[2], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[3]), 'saved');\r\n";

TEST(ScriptRenderJourney, AScriptKeepsATemplateAsAFileAndAsTheUsersAndAfterARestartRendersThroughIt) {
  const std::wstring work = WorkFolder(L"script kept template");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", kept = work + L"kept.tav";
  const std::wstring file = work + L"wave 48k.template", out = work + L"through mine.wav", used = work + L"used.tav";
  for (const std::wstring& path : {file, out, kept, used}) DeleteFileW(path.c_str());
  // The program makes the key at its start; the user's templates are its values.
  DWORD storedBefore = 0;
  HKEY existing = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStoredTemplatesKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
    RegQueryInfoKeyW(existing, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &storedBefore, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(existing);
  }
  struct PutBack {
    bool had;
    ~PutBack() {
      if (!had) RegDeleteTreeW(HKEY_CURRENT_USER, kStoredTemplatesKey);
    }
  } putBack{storedBefore > 0};
  WriteToneWav(tone, kToneRate, kToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring name = std::wstring(kTemplateName, kTemplateName + std::strlen(kTemplateName));
  const std::wstring keepScript = work + L"keep.js", useScript = work + L"use.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(keepScript, kKeepScript));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(useScript, kUseScript));
  ASSERT_NO_FATAL_FAILURE(
      RunScriptUntilSaved(empty, keepScript, file + L"|" + name + L"|Kept 48k|" + kept, kept));
  EXPECT_EQ(ReadText(file).size(), sizeof(QZTEMPLATE)) << "the template's record";

  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(empty, useScript, tone + L"|Kept 48k|" + out + L"|" + used, used));
  const auto mine = ProbeAudio(out, work);
  EXPECT_EQ(mine.count("codec_name") ? mine.at("codec_name") : "", "pcm_s24le") << Describe(mine);
  EXPECT_EQ(std::atoi(mine.count("sample_rate") ? mine.at("sample_rate").c_str() : "0"), 48000) << Describe(mine);
  EXPECT_EQ(std::atoi(mine.count("channels") ? mine.at("channels").c_str() : "0"), 2) << Describe(mine);
  EXPECT_NEAR(std::atof(mine.count("duration") ? mine.at("duration").c_str() : "0"), kRenderSeconds, kFrameSeconds)
      << Describe(mine);
}

// A script has the user customise the wave class's 48 kHz template in the
// template editor (the user names it, makes it 32 kHz mono and clicks OK)
// and renders 2 s of a tone through what the user made: ffprobe reads the
// file at 32 kHz, one channel, 24-bit. The store is left as it was.
constexpr const char* kCustomizeScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|'), c = R.Find('.wav'), t = null;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "M.Add(args[0]);\r\n"
    "var track = P.AddTrack(2), e = T.AddEvent(track, 0, 4 * S);\r\n"
    "E.AddTake(track, e, args[0]);\r\n"
    "for (var i = 1; i < R.TemplateCount(c); ++i) if (R.Template(c, i).Name == args[1]) t = R.Template(c, i);\r\n"
    "check(t != null, 'the template');\r\n"
    "var mine = t.Customize();\r\n"
    "check(mine != null && mine.Name == args[2], 'what the user made');\r\n"
    "check(mine.SampleRate == 32000 && mine.Channels == 1, 'its format: ' + mine.SampleRate + ' ' + mine.Channels);\r\n"
    "mine.Render(args[3], 0, 2 * S);\r\n"
    "check(Tavro.SaveProjectAs(args[4]), 'saved');\r\n";

TEST(ScriptRenderJourney, AScriptHasTheUserCustomizeATemplateAndRendersThroughWhatTheUserMade) {
  const std::wstring work = WorkFolder(L"script customized template");
  const std::wstring tone = work + L"tone.wav", empty = work + L"empty.tav", saved = work + L"customized.tav";
  const std::wstring out = work + L"mono 32k.wav", script = work + L"customize.js";
  for (const std::wstring& path : {out, saved}) DeleteFileW(path.c_str());
  DWORD storedBefore = 0;
  HKEY existing = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStoredTemplatesKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
    RegQueryInfoKeyW(existing, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &storedBefore, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(existing);
  }
  struct PutBack {
    bool had;
    ~PutBack() {
      if (!had) RegDeleteTreeW(HKEY_CURRENT_USER, kStoredTemplatesKey);
    }
  } putBack{storedBefore > 0};
  WriteToneWav(tone, kToneRate, kToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kCustomizeScript));
  const std::wstring name = std::wstring(kTemplateName, kTemplateName + std::strlen(kTemplateName));
  const std::wstring mine = L"Mono 32k by the user";

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" +
                            Quoted(tone + L"|" + name + L"|" + mine + L"|" + out + L"|" + saved) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  bool edited = false;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        if (HWND box = program.OpenBox()) {
          HWND close = GetDlgItem(box, IDCANCEL);
          if (!edited && GetDlgItem(box, kTemplateNameField)) {
            // The user's template: a name of its own, 32 kHz, mono.
            SendMessageW(GetDlgItem(box, kTemplateNameField), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(mine.c_str()));
            SendMessageW(GetDlgItem(box, kTemplateRateField), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"32000"));
            SendMessageW(GetDlgItem(box, kTemplateChannelsField), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1"));
            program.ClickBoxButton(box, IDOK);
            edited = true;
          } else if (close && WindowText(close) == L"Close") {
            program.ClickBoxButton(box, IDCANCEL);
          } else if (program.BoxText(box).find(L"could not") != std::wstring::npos) {
            return true;
          }
        }
        return FileExists(saved);
      },
      kCustomizeTimeoutMs))
      << program.Failure() << "; box: " << Narrow(program.BoxText(program.OpenBox()));
  ASSERT_TRUE(edited) << "no template editor";
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const auto made = ProbeAudio(out, work);
  EXPECT_EQ(made.count("codec_name") ? made.at("codec_name") : "", "pcm_s24le") << Describe(made);
  EXPECT_EQ(std::atoi(made.count("sample_rate") ? made.at("sample_rate").c_str() : "0"), 32000) << Describe(made);
  EXPECT_EQ(std::atoi(made.count("channels") ? made.at("channels").c_str() : "0"), 1) << Describe(made);
  EXPECT_NEAR(std::atof(made.count("duration") ? made.at("duration").c_str() : "0"), kRenderSeconds, kFrameSeconds)
      << Describe(made);
}

}  // namespace
}  // namespace journey
