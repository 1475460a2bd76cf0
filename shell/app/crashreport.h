// What a crash leaves behind: recent breadcrumbs of the GUI thread's work,
// and on an unhandled exception a report file in the temporary-files folder
// with the exception, the thread, the program's version and what became of
// the current project (its path and whether it had unsaved changes), so that
// the user learns where the work stands. The maker's crash-report library
// with its upload is not on this machine: this small layer takes its place
// with the same calls.
#pragma once

#include <windows.h>

#include <string>

void Crashnote_Initialize(int enable);
void Crashnote_Shutdown();
// Adds a breadcrumb (formatted as QzFormat); the last 32 are kept.
void Crashnote_AddText(const wchar_t* format, ...);
// The breadcrumbs, oldest first, one a line.
std::wstring Crashnote_Breadcrumbs();

// The report of an exception: dump, product, version, project state and
// breadcrumbs. Written to `folder` (the temporary-files folder when null) as
// "<product> Crash Report <process id>.txt" (UTF-8); the file's path in
// `path`. Returns the report's text.
std::wstring Crashnote_WriteReport(const EXCEPTION_POINTERS* pointers, const char* threadName, const wchar_t* folder,
                                   std::wstring* path);
