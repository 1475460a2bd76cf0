/*
 * Runs the program from its command line to make projects, run scripts and render, and checks what
 * comes out against tones and frames it knows. Each run owns its own RunningProgram, so runs pass
 * results to each other only through files on disk. Failures are gtest's: an ASSERT leaves just
 * the helper it stands in, so a caller that needs the result wraps the call in
 * ASSERT_NO_FATAL_FAILURE, as the helpers here do among themselves. The script runs start the
 * program, wait for the saved file, and only then answer the save question and close.
 */
#include "shell/tests/journeys/scripts/scriptruns.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "scripting/editor/scripteditor.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

namespace {

constexpr DWORD kScriptRunsRenderTimeoutMs = 180000;

// The match is case-sensitive and on any part of the text; a box without "Save" in it gets 0,
// which is no button's id.
int NoToSaving(const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; }

// A clip whose sound is compressed gets its audio proxy built the first time
// the program opens it, with a notice; which journey of an entry opens a
// shared clip first depends on the entry's order.
int OkToTheProxyNotice(const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; }

}  // namespace

// Binary mode keeps the scripts' \r\n as they are; text mode would write \r\r\n. The stream is
// closed before it is tested, so that a failed flush counts as well.
void WriteScriptFile(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
  out.close();
  ASSERT_TRUE(out.good() && FileExists(path)) << Narrow(path);
}

// Waits for the command line's end first and for the exit second, so a failure tells which of the
// two did not come. The file is looked for only once the program has ended.
void MakeProjectFromCommandLine(const std::wstring& files, const std::wstring& path) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(files + L" -SAVEAS:" + Quoted(path) + L" -EXIT")) << program.Failure();
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(path)) << Narrow(path);
}

void MakeToneProject(const std::wstring& work, const std::wstring& tone, int seconds, int frequency,
                     const std::wstring& path) {
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(tone), "synth",
                                   std::to_string(seconds), "sine", std::to_string(frequency)},
                           work),
            0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), path));
}

void RunScriptUntilSaved(const std::wstring& project, const std::wstring& script, const std::wstring& arguments,
                         const std::wstring& saved) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(arguments) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  // The proxy notice can come while the project opens, before the script is done, so its answer is
  // set before the wait. It gives way to the No answer just before the close.
  program.AnswerBoxes(&OkToTheProxyNotice);
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  program.AnswerBoxes(&NoToSaving);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The returned samples are exactly those written, so a render can be held against them without
// reading the file back. The peak is 0.25 * 32767, rounded to 8192.
std::vector<int16_t> WriteToneWav(const std::wstring& path, int rate, int seconds, double hertz) {
  const uint32_t frames = static_cast<uint32_t>(rate * seconds);
  std::vector<int16_t> samples(frames * 2);
  for (uint32_t f = 0; f < frames; ++f)
    samples[2 * f] = samples[2 * f + 1] =
        static_cast<int16_t>(std::lround(0.25 * 32767 * std::sin(2 * 3.14159265358979323846 * hertz * f / rate)));
  // Four bytes a frame: two channels of two bytes. One second at 44100 gives 176400 bytes of data,
  // a file of 176444 and a RIFF size of 176436, which leaves out the first 8 bytes.
  const uint32_t data = frames * 4;
  std::vector<uint8_t> file(44 + data);
  // Copies the value in memory order, which on Windows is the little-endian order that RIFF wants.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
  std::memcpy(&file[0], "RIFF", 4);
  put32(4, 36 + data);
  std::memcpy(&file[8], "WAVEfmt ", 8);
  // The format chunk: 16 bytes long, PCM (1), two channels, the rate, bytes a second, bytes a
  // frame, bits a sample.
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, static_cast<uint32_t>(rate));
  put32(28, static_cast<uint32_t>(rate) * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&file[36], "data", 4);
  put32(40, data);
  std::memcpy(&file[44], samples.data(), data);
  std::ofstream(path.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return samples;
}

std::vector<int16_t> ReadWavSamples(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = bytes.find("data");
  if (data == std::string::npos || data + 8 > bytes.size()) return {};
  // The 8 bytes skipped are the chunk's name and its size. The size is not used: samples run to
  // the end of the file, and an odd last byte is dropped.
  std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
  std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
  return samples;
}

void ExpectRenderHoldsTone(const std::wstring& out, const std::vector<int16_t>& wanted, int rate, int seconds) {
  const std::vector<int16_t> rendered = ReadWavSamples(out);
  // Counts single samples, not frames: 20 seconds at 44100 are 1764000. Both sides must hold that
  // many before the loop indexes them; anything beyond is not compared.
  const size_t count = static_cast<size_t>(seconds) * rate * 2;
  ASSERT_GE(rendered.size(), count);
  ASSERT_GE(wanted.size(), count);
  int wrong = 0;
  for (size_t i = 0; i < count; ++i) {
    // Every sample off by more than one step is counted, but only the first three are printed, so
    // a wholly wrong render does not flood the log.
    if (std::abs(rendered[i] - wanted[i]) > 1 && wrong++ < 3)
      ADD_FAILURE() << "sample " << i << ": " << rendered[i] << " not " << wanted[i];
  }
  EXPECT_EQ(wrong, 0);
}

::testing::AssertionResult ReadScriptSavedProject(const std::wstring& path, ProjectSeen* seen) {
  *seen = ReadProject(path);
  // The opening is judged before the title, so a file that did not open is not taken for a script
  // that reported nothing.
  if (FAILED(seen->opened)) return ::testing::AssertionFailure() << Narrow(path) << " does not open";
  if (!seen->title.empty()) return ::testing::AssertionFailure() << "the script: " << Narrow(seen->title);
  return ::testing::AssertionSuccess();
}

void RunRenderingScriptUntilSaved(const std::wstring& project, const std::wstring& script,
                                  const std::wstring& arguments, const std::wstring& saved) {
  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(project) + L" -SCRIPTARGS:" + Quoted(arguments) + L" -SCRIPT:" +
                            Quoted(script)))
      << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  // Each render's progress window is closed once it says the render is done.
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        if (HWND box = program.OpenBox()) {
          // A box whose cancel button does not read "Close" is left alone, so a render still under
          // way is not cancelled. The next poll looks again, which serves a script with several
          // renders in turn.
          if (HWND close = GetDlgItem(box, IDCANCEL); close && WindowText(close) == L"Close")
            program.ClickBoxButton(box, IDCANCEL);
          // A failed run's box ends the wait: the script will save nothing.
          else if (program.BoxText(box).find(L"could not") != std::wstring::npos)
            return true;
        }
        return FileExists(saved);
      },
      kScriptRunsRenderTimeoutMs))
      << program.Failure() << "; box: " << Narrow(program.BoxText(program.OpenBox()));
  // The wait also ends on a failed run's box, so the file is checked again here; the failure then
  // shows the box's text at once, not after the full timeout.
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

void RenderFromCommandLine(const std::wstring& project, const std::wstring& target) {
  RunningProgram renderer;
  renderer.AllowBoxes(true);
  renderer.AnswerBoxes(&NoToSaving);
  ASSERT_TRUE(renderer.Start(Quoted(project) + L" -RENDERAS " + Quoted(target) + L" -EXIT"))
      << renderer.Failure();
  // Polls the process handle without blocking, under the render timeout; WaitForExit afterwards
  // gives the exit code.
  ASSERT_TRUE(renderer.WaitUntil([&] { return WaitForSingleObject(renderer.Process(), 0) == WAIT_OBJECT_0; },
                                 kScriptRunsRenderTimeoutMs))
      << renderer.Failure();
  EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
}

void RenderStereoWaveFromCommandLine(const std::wstring& project, const std::wstring& out, const wchar_t* templ,
                                     uint32_t rate, int64_t frames, Sound* sound) {
  // A file left from an earlier run would otherwise pass for this render.
  DeleteFileW(out.c_str());
  ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(project, out + L"|" + templ));
  *sound = ReadWave(out);
  ASSERT_EQ(sound->rate, rate) << Narrow(out);
  ASSERT_EQ(sound->channels, 2) << Narrow(out);
  ASSERT_GE(sound->Frames(), frames) << Narrow(out) << ": the render is short";
}

void RenderUncompressedNtsc(const std::wstring& project, const std::wstring& out) {
  ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(project, out + L"|NTSC Uncompressed"));
  ASSERT_TRUE(FileExists(out)) << Narrow(out);
}

void ExpectFramesMatch(const std::wstring& rendered, const std::wstring& source, const std::vector<FrameSpan>& spans,
                       double minPsnr, const std::wstring& work) {
  for (const FrameSpan& span : spans) {
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(rendered, source, span.chain, span.frames, work, &why);
    // A short result means the comparison itself failed, and `why` says how; without this check an
    // empty one would pass the loop below.
    ASSERT_EQ(measured.size(), span.frames.size()) << span.what << ": " << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, minPsnr) << span.what << " at frame " << m.frame;
      std::printf("%s at frame %d: %.1f dB\n", span.what, m.frame, m.psnr);
    }
  }
}

RECT EditorToolRect(const RunningProgram& program, HWND editor, int command) {
  RECT r{};
  // TB_GETRECT finds the button by its command id, not by its position.
  if (!program.AskRect(GetDlgItem(editor, IDC_SCRIPT_TOOLBAR), TB_GETRECT, WPARAM(command), &r)) return RECT{};
  return r;
}

bool ClickEditorTool(const RunningProgram& program, HWND editor, int command, bool arrow) {
  constexpr int kArrowReach = 4;  // from the right edge: inside the drop-down arrow
  constexpr int kButtonReach = 6;  // from the left edge: inside the button part
  const RECT r = EditorToolRect(program, editor, command);
  // An empty rectangle means there is no such button, so nothing is posted.
  if (r.right <= r.left) return false;
  HWND toolbar = GetDlgItem(editor, IDC_SCRIPT_TOOLBAR);
  // For a button from 100 to 140 across and 2 to 24 down, the arrow is clicked at (136, 13) and
  // the button part at (106, 13).
  const LPARAM at = MAKELPARAM(arrow ? r.right - kArrowReach : r.left + kButtonReach, (r.top + r.bottom) / 2);
  // Posted, not sent, so the call returns even if the click opens a menu or a box that runs its
  // own message loop. True therefore means the click was queued, not that the command has run;
  // callers wait for its effect.
  PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
  PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
  return true;
}

}  // namespace journey
