// Where start-up's time goes: with TAVRO_STARTUP_TRACE naming a file, each
// stage of start-up (and each row of the start-up sequence) appends one line
// to it with its own time and the time since the process was made. Without
// the variable nothing is measured or written. bench/startup.cpp reads the
// lines back and prints the median of each stage over its runs.
#pragma once

#include <windows.h>

// Reads the variable once; later calls do nothing.
void StartupTrace_Begin();
// The time since the last mark (or since Begin) under this name.
void StartupTrace_Mark(const wchar_t* stage);
// Writes the lines out and closes the file.
void StartupTrace_End();
