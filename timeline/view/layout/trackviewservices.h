// What every strip window takes from the program around it, installed once
// at start-up (shell/startup/programservices.cpp): the menu manager that
// gives the items of the strip's popup menus their command images, the
// crash report of an exception that escapes a message handler, and the
// program's palette.
//
// The class procedure catches the exceptions of the language (thrown and not
// caught by a pane or host slot); a hardware exception (an access violation)
// goes on to the process's own filter, which reports it the same way.
#pragma once

#include <windows.h>

struct TrackViewWindowServices {
  // WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_MEASUREITEM and WM_DRAWITEM of
  // the strip's popups: adds or frees the item images; TRUE when a measured
  // or drawn item was the manager's (the message is then answered).
  BOOL (*MenuImageMessage)(UINT message, WPARAM wparam, LPARAM lparam);
  // Reports an exception raised while a strip handled a message; the answer
  // EXCEPTION_EXECUTE_HANDLER ends the program with kTrackViewCrashExitCode.
  LONG (*ReportException)(EXCEPTION_POINTERS* pointers);
  // WM_QUERYNEWPALETTE and WM_PALETTECHANGED of a strip the program's own
  // host does not answer (the keyframe strips): realizes the program's
  // palette in the window; the colours changed, as the message answers.
  LRESULT (*PaletteMessage)(HWND window, UINT message, WPARAM wparam);
};

// The code a strip's exception ends the program with.
constexpr UINT kTrackViewCrashExitCode = 99;
// The exception code of a thrown C++ exception, as reports name it.
constexpr DWORD kTrackViewLanguageException = 0xE06D7363;

// Null takes the services away again.
void TrackView_InstallWindowServices(const TrackViewWindowServices* services);
const TrackViewWindowServices* TrackView_WindowServices();

// The class procedure's guard: reports the exception being handled (inside
// a catch block) and ends the program when the report says so; FALSE when
// no report is installed, and the caller lets the exception go on.
BOOL TrackView_ReportCaughtException();
