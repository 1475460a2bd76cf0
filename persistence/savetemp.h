// The temporary file a save writes beside its target ("tav" and up to four
// hex digits, ".tmp"). The saving process holds it open without sharing for
// its whole life, from creation to the rename that makes it the project, so
// a temporary file that can be deleted belongs to no save that is running:
// one left by a save that was killed or crashed.
#pragma once

#include <windows.h>

// Makes a new temporary file in `folder` (ending in a backslash) and opens it
// for reading, writing and renaming, shared with nobody; its path goes to
// `path` (MAX_PATH characters).
HRESULT SaveTemp_Create(const wchar_t* folder, HANDLE* file, wchar_t* path);

// Makes the held temporary file the file at `target` in one step, replacing it.
HRESULT SaveTemp_RenameTo(HANDLE file, const wchar_t* target);

// Deletes the held temporary file when it is closed.
HRESULT SaveTemp_DeleteOnClose(HANDLE file);

// Whether the name (no folder) has the temporary files' form.
bool SaveTemp_IsOwnName(const wchar_t* name);

// Deletes the temporary files of that form in `folder` that no save holds:
// S_OK when every one found went, S_FALSE when some could not be deleted
// for another reason than being held.
HRESULT SaveTemp_DeleteStale(const wchar_t* folder);
