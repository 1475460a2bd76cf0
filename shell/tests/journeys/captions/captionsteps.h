// The steps the caption journeys share: files written as a user's tools
// write them, the project made and saved by the program, captions imported
// by File > Import Closed Captioning, the saved project's command markers
// read as the program reads them, and a caption side file read by our
// reader and by ffmpeg.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {

std::wstring Quoted(const std::wstring& path);

// tavro.exe run on `arguments` plus "-SAVEAS:<project> -EXIT".
void MakeProject(const std::wstring& arguments, const std::wstring& project);

struct CommandSeen {
  int64_t position;
  std::wstring name;
  std::wstring command;
  std::wstring parameter;
};

struct CaptionsSeen {
  HRESULT opened = E_FAIL;
  double frameRate = 0;
  std::vector<CommandSeen> commands;
};

// The command markers of the saved project, read as the program reads it.
CaptionsSeen ReadCommands(const std::wstring& path);
// Ctrl+S until the file is written (an edit just typed may still be on its
// way), then the saved project's command markers.
CaptionsSeen SaveAndRead(RunningProgram& program, const std::wstring& saved);
// File > Import Closed Captioning, the path typed into the Open dialog's name box, OK.
void ImportByTheMenu(RunningProgram& program, const std::wstring& path);
// The saved project opened in tavro.exe, the file imported by the menu,
// saved with Ctrl+S (holding `commands` command markers then), closed.
void ImportIntoTheProject(const std::wstring& project, const std::wstring& file, size_t commands);
// "<project> -RENDERAS <target> -EXIT": the program renders and ends with 0.
void RenderByTheCommandLine(const std::wstring& project, const std::wstring& target);
// The time of the frame `seconds` lies in.
int64_t OnFrame(double seconds, double rate);
std::string Describe(const CaptionsSeen& seen);

// A caption the side file holds, as our reader or ffmpeg reads it.
struct SideCaption {
  int64_t start;  // 100 ns
  int64_t display;
  std::wstring text;
  uint32_t channel = 0;  // 0-3: CC1-CC4 (ours only)
};
// Our reader's captions of a caption file (those with text), in file order.
HRESULT ReadSideCaptions(const std::wstring& file, double frameRate, std::vector<SideCaption>* captions);
// ffmpeg's SubRip of a caption file: each caption's start, end (as
// `display`) and text (UTF-8 read, its rows joined by '\n', tags dropped).
std::vector<SideCaption> PeerCaptions(const std::wstring& file, const std::wstring& work);
// ttconv's SubRip of an SCC file, read the same way. ttconv shows a line's
// caption as many frames after its time code as the line has pairs, a
// doubled control pair counted once.
std::vector<SideCaption> TtconvCaptions(const std::wstring& file, const std::wstring& work);

}  // namespace journey
