// A time typed for the command line and render jobs in the code of a time
// format: samples (at the project's rate), h:m:s.fff (the leading parts
// optional), seconds, frames (at the project's frame rate), 100-ns units,
// microseconds.
#pragma once

#include <cstdint>

struct QZPROJECT;

// The time in 100-ns units; false for a text that does not parse, a format it
// does not read, or samples and frames without a project to count them by.
bool TimeText_Parse(const wchar_t* text, int code, QZPROJECT* project, int64_t* time);
