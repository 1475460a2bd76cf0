// The Trimmer's Open in Audio Editor in tavro.exe: a 48 kHz WAV dropped on
// the Trimmer, half a second to a second and a half typed into its time
// boxes (Ctrl+G, Ctrl+Shift+G, in seconds and frames), then Ctrl+E, the
// Trimmer's key: the audio editor the preferences name (here a batch file
// that writes what it was given) starts on the Trimmer's file with that
// range in samples, 48,000 from 24,000.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace trimmer_audio_editor {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kAudioEditorSoundEditor[] = L"11191";
constexpr wchar_t kAudioEditorSoundEditorDirect[] = L"11192";
constexpr wchar_t kAudioEditorReleaseMedia[] = L"10401";  // no question before an editor starts
// Typed in the time format a new user has (seconds and frames, at 30 frames a
// second): 0.5 s and 1.5 s.
constexpr wchar_t kAudioEditorTypedStart[] = L"0.15";
constexpr wchar_t kAudioEditorTypedEnd[] = L"1.15";
constexpr char kAudioEditorRegion[] = "/Region:24000,48000,0";  // 48 kHz: from 0.5 s, for 1 s, channel mask 0

// What the batch file was given, once it wrote it; empty before.
std::string EditorArguments(const std::wstring& file) {
  std::ifstream in(file.c_str(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// An editor that writes its command line's arguments into `written`.
bool WriteRecordingEditor(const std::wstring& editor, const std::wstring& written) {
  std::ofstream out(editor.c_str(), std::ios::binary | std::ios::trunc);
  out << "@echo %* > \"" << Narrow(written) << "\"\r\n";
  return out.good();
}

// The box editor a key chord opens over the Trimmer's strip: the text typed
// and Enter pressed; false when no editor came or it did not close.
bool AudioEditorTypeIntoTimeBox(RunningProgram& program, HWND strip, const std::vector<WORD>& chord,
                                const wchar_t* text) {
  program.PressKeysHere(chord);
  HWND edit = nullptr;
  if (!program.WaitUntil([&] {
        edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
        return edit && program.FocusWindow() == edit;
      }))
    return false;
  for (const wchar_t* c = text; *c; ++c) program.PressKeysHere({*c == L'.' ? WORD(VK_OEM_PERIOD) : WORD(*c)});
  program.PressKeysHere({VK_RETURN});
  return program.WaitUntil([&] { return !IsWindow(edit) && program.FocusWindow() == strip; });
}

TEST(TrimmerAudioEditorJourney, CtrlEOpensTheTrimmersFileInTheAudioEditorAtTheSelectionInSamples) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"TrimmerAudioEditor");
  const std::wstring editor = work + L"editor.bat", written = work + L"given.txt";
  ASSERT_TRUE(WriteRecordingEditor(editor, written));
  StoreText(kAudioEditorSoundEditor, editor.c_str());
  StoreNumber(kAudioEditorSoundEditorDirect, 0);
  StoreNumber(kAudioEditorReleaseMedia, 1);

  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, work, L"tone.wav", &strip));
  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, POINT{r.right / 2, r.bottom / 2});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program) << "the strip has no focus";
  ASSERT_STEP(AudioEditorTypeIntoTimeBox(program, strip, {VK_CONTROL, 'G'}, kAudioEditorTypedStart), program)
      << "the start box";
  ASSERT_STEP(AudioEditorTypeIntoTimeBox(program, strip, {VK_CONTROL, VK_SHIFT, 'G'}, kAudioEditorTypedEnd), program)
      << "the end box";

  program.PressKeysHere({VK_CONTROL, 'E'});
  const std::string file = "\"" + Narrow(work) + "tone.wav\"";
  std::string given;
  EXPECT_TRUE(program.WaitUntil([&] { return !(given = EditorArguments(written)).empty(); }))
      << "the audio editor did not start; " << program.Failure();
  EXPECT_EQ(given, file + " " + kAudioEditorRegion) << "the editor was not given the file at the selection";

  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace trimmer_audio_editor
}  // namespace journey
