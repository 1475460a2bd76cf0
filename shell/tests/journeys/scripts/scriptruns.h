// What the script journeys share: script files written as a user saves
// them, projects made by the program from its command line, a script run on
// a project from the command line until what it saves is there, and a
// project rendered to an uncompressed NTSC AVI by the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {

class RunningProgram;

// Where the script editor's toolbar button of the command lies (its
// toolbar's client coordinates, as the program laid it out); empty when the
// toolbar has no such button.
RECT EditorToolRect(const RunningProgram& program, HWND editor, int command);
// The script editor's toolbar button of the command clicked with the mouse
// (a press and a release at it); at its drop-down arrow with `arrow`, else
// at its button part. False when the toolbar has no such button.
bool ClickEditorTool(const RunningProgram& program, HWND editor, int command, bool arrow = false);

// The text as the file's bytes (asserts that it was written).
void WriteScriptFile(const std::wstring& path, const std::string& text);
// The program's project of the command line's files (none: an empty
// project), saved as `path` from the command line; the program ended.
void MakeProjectFromCommandLine(const std::wstring& files, const std::wstring& path);
// A 16-bit stereo sine tone of sox's at 44.1 kHz as `tone` (made in
// `work`), and the program's project of it saved as `path`.
void MakeToneProject(const std::wstring& work, const std::wstring& tone, int seconds, int frequency,
                     const std::wstring& path);
// The script run on the project from the command line with its arguments;
// once the command line is done, `saved` is there; the program closed
// without saving again.
void RunScriptUntilSaved(const std::wstring& project, const std::wstring& script, const std::wstring& arguments,
                         const std::wstring& saved);
// The project rendered by the program from its command line to `target`
// (a path, or a path and a template as -RENDERAS takes them); the program ended.
void RenderFromCommandLine(const std::wstring& project, const std::wstring& target);
// The project rendered from the command line to the wave file `out` through
// the render template `templ`, and its samples: fatal failures unless the
// file is stereo at `rate` and holds at least `frames`.
void RenderStereoWaveFromCommandLine(const std::wstring& project, const std::wstring& out, const wchar_t* templ,
                                     uint32_t rate, int64_t frames, Sound* sound);
// The project rendered by the program to an uncompressed NTSC AVI; the program ended.
void RenderUncompressedNtsc(const std::wstring& project, const std::wstring& out);

// A stereo 16-bit WAV of a tone (440 Hz unless told) at a quarter of full
// scale, the same on both channels; its interleaved samples.
std::vector<int16_t> WriteToneWav(const std::wstring& path, int rate, int seconds, double hertz = 440.0);
// The script run on the project from the command line with its arguments,
// each render's progress window closed once it says the render is done,
// until `saved` is there; the program closed without saving again.
void RunRenderingScriptUntilSaved(const std::wstring& project, const std::wstring& script,
                                  const std::wstring& arguments, const std::wstring& saved);
// The 16-bit samples of a WAV file's data chunk (empty when it has none).
std::vector<int16_t> ReadWavSamples(const std::wstring& path);
// The render's first `seconds` of stereo samples at `rate` are the tone's,
// each within one step (asserts that the render holds that many).
void ExpectRenderHoldsTone(const std::wstring& out, const std::vector<int16_t>& wanted, int rate, int seconds);

// The project a script saved, read: it opens, and its title is empty (the
// scripts write what failed into the title). What it holds in `seen`.
::testing::AssertionResult ReadScriptSavedProject(const std::wstring& path, ProjectSeen* seen);

// Frames of a render that show the source through an ffmpeg filter chain
// (empty: the source as it is).
struct FrameSpan {
  std::vector<int> frames;
  std::string chain;
  const char* what;
};
// Each span's frames of the render against ffmpeg's of the source, at least `minPsnr` dB.
void ExpectFramesMatch(const std::wstring& rendered, const std::wstring& source, const std::vector<FrameSpan>& spans,
                       double minPsnr, const std::wstring& work);

}  // namespace journey
