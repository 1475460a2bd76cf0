/*
 * Turns a time format's name into its code, and a code into full time settings by changing one
 * field of the current project's settings.
 */
#include "shell/frame/timeformatnames.h"

#include <windows.h>

#include "shell/app/appservices.h"

namespace {

struct TimeFormatName {
  const wchar_t* name;
  int code;
};

// Some codes have two names, such as Seconds and Sec for 2, so a code does not lead back to a
// single name.
constexpr TimeFormatName kNames[] = {
    {L"Samples", 0},        {L"HMS", 1},          {L"Seconds", 2},        {L"Sec", 2},
    {L"HMSF", 3},           {L"Frames", 4},       {L"Music", 5},          {L"Beats", 5},
    {L"SMPTE Drop", 8},     {L"SMPTE NonDrop", 6}, {L"SMPTE EBU", 9},     {L"SMPTE FILM", 10},
    {L"Nanos", 11},         {L"Nanotime", 11},    {L"Microsec", 12},      {L"16mm", 15},
    {L"35mm", 16},          {L"SMPTE FILM IVTC", 18},
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 18, "the table has 18 names");

}  // namespace

int TimeFormat_CodeFromName(const wchar_t* name) {
  if (!name || !name[0]) return -1;
  for (const TimeFormatName& n : kNames) {
    // The whole name must match: "sec" gives 2, "se" gives -1.
    if (lstrcmpiW(n.name, name) == 0) return n.code;
  }
  return -1;
}

bool TimeFormat_FromName(QZTIMESETTINGS* out, const wchar_t* name) {
  const int code = TimeFormat_CodeFromName(name);
  // Tested before anything is written, so a failure leaves the output as it was.
  if (code < 0 || !out) return false;
  *out = App_GetTimeFormat(App_CurrentProject);
  out->timeFormat = code;
  return true;
}
