// Small program-wide services of the shell: launching files and programs,
// the render-in-progress counter, the switch that bypasses all audio
// effects, the time-display format, folder checks and the program's
// exception filter.
#pragma once

#include <windows.h>

#include "framework/appprefs.h"

struct QZPROJECT;

// Opens the file with its default verb (the frame as owner): true when started.
BOOL App_ShellOpen(const wchar_t* path);
// Opens the folder in the shell's file browser (the "explore" verb) over the frame.
BOOL App_ShellExplore(const wchar_t* folder);
// Starts the command line; with `wait` waits up to 10 s for it to be ready.
BOOL App_RunProgram(const wchar_t* commandLine, BOOL wait);
BOOL App_IsStandardDialog(HWND window);

// Renders in progress (any thread). The first start and the last finish are
// where the preview is paused and resumed once the render engine is built.
LONG App_RenderStarted();
// A surplus finish leaves the count at 0.
LONG App_RenderFinished(const HRESULT* result);
LONG App_GetRenderCount();

BOOL App_IsAudioFxBypassed();
HRESULT App_SetAudioFxBypass(BOOL on);
HRESULT App_ToggleAudioFxBypass();

// The time-display format of the preference block; format code 17 carries
// no offset.
QZTIMESETTINGS App_GetTimeFormat(QZPROJECT* project);

// The folder exists and a file can be created in it.
BOOL Path_IsWritableFolder(const wchar_t* folder);
BOOL Path_IsDirectory(const wchar_t* path);
// Keeps `path` when it is a writable folder; else the special folder (a
// CSIDL), the local application-data folder, the temporary folder.
void App_ResolveDataFolder(wchar_t* path, int size, int specialFolder);
// The product's versioned folder under a special folder (a CSIDL), MAX_PATH
// characters, without a trailing backslash; empty when the special folder
// is unknown. The folder itself is not made.
void App_VersionedFolder(int csidl, wchar_t* path);
HRESULT App_DeleteAllSettings(const wchar_t* productName);
QZPROJECT* App_GetCurrentProject();

// The exception filter of the program's threads: reports the exception with
// the thread's name in the error box and ends the process with exit code 99.
LONG App_ReportThreadException(EXCEPTION_POINTERS* pointers, const char* threadName);
constexpr int kExitCrashed = 99;
// Installs the filter for every thread of the process.
void App_InstallProcessExceptionFilter();
