// Lines the render engine adds to the crash report. The crash-report library
// belongs to the program: it installs its sink at start-up; without a sink
// the lines go nowhere.
#pragma once

#include <windows.h>

struct IVideoCrashNotes {
  virtual void Add(const wchar_t* text) = 0;

 protected:
  ~IVideoCrashNotes() = default;
};

// Installs the sink (null takes it back); returns the one it replaces.
IVideoCrashNotes* VideoEngine_InstallCrashNotes(IVideoCrashNotes* sink);
// Formats (swprintf rules) and hands the line to the sink.
void VideoEngine_CrashNote(const wchar_t* format, ...);
