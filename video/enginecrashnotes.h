// Lines the render engine adds to the crash report. The crash-report library
// belongs to the program: it installs its sink at start-up; without a sink
// the lines go nowhere.
#pragma once

#include <windows.h>

typedef void (*VideoCrashNoteSink)(const wchar_t* text);

// Installs the sink (null removes it); returns the previous one.
VideoCrashNoteSink VideoEngine_SetCrashNoteSink(VideoCrashNoteSink sink);
// Formats (swprintf rules) and hands the line to the sink.
void VideoEngine_CrashNote(const wchar_t* format, ...);
