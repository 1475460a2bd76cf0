// The names of the time formats that the command line's TIMEFORMAT option
// takes ("Samples", "HMS", "Seconds", "SMPTE Drop", ...), compared without
// regard to case.
#pragma once

#include "framework/appprefs.h"

// The format code of a name, or -1 for a name not in the table.
int TimeFormat_CodeFromName(const wchar_t* name);
// The program's current time settings with the named format; false (out
// untouched) for a name not in the table.
bool TimeFormat_FromName(QZTIMESETTINGS* out, const wchar_t* name);
