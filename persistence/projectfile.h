// Project files (".tav"): one 64-bit chunked file holding the project record,
// its media, tracks, events, takes, envelopes, groups, markers, mixer,
// prerendered files and summaries. The writer and the reader walk the same
// chunk tree; each object's payload is written and read by its own routine
// through one chunk dispatch keyed by the chunk's GUID.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "persistence/filestream.h"

struct QZPROJECT;

constexpr uint32_t kProjectFileVersion = 0x000A0100;
constexpr uint32_t kProjectFileEarlyTestVersion = 0x00020000;
constexpr UINT IDS_EARLY_TEST_PROJECT = 1554;
// Resource string of the box telling that damaged parts of a project were left out ("%s" the path).
constexpr UINT IDS_PROJECT_DAMAGED_LEFT_OUT = 25;
// Resource string of the box telling that CD track entries were moved onto sectors ("%s" the path).
constexpr UINT IDS_PROJECT_CD_LAYOUT_MOVED = 27;
// Resource string of the detail line telling that an open left out parts of the file (a track it had no room for).
constexpr UINT IDS_FEATURES_NOT_LOADED = 1889;

// Save modes the writer accepts.
constexpr int kProjectSaveNormal = 0;
constexpr int kProjectSaveAs = 1;
constexpr int kProjectSaveAutosave = 4;

// Progress and cancel of a save or open; either function may be null.
struct ProjectFileJob {
  void (*setValue)(void* context, int percent);
  BOOL (*cancelled)(void* context);
  void* context;
  BOOL missingMedia;  // set by the reader when media are missing
  int damagedLeftOut;  // set by the reader: records of the file that could not be valid, left out
  // The error details the read added on its thread (`Project_ReadFromPath`
  // takes them), for the thread that shows the open's boxes.
  std::vector<QzErrorDetail> details = {};
};

// Adds the lines, with their codes, to the calling thread's error details, for its next box.
void ProjectFileJob_GiveDetails(const std::vector<QzErrorDetail>& lines);

// Writes the whole project at the handle's start. Mode 0, 1 or 4
// (E_INVALIDARG otherwise); QZ_E_CANCELLED when the job is cancelled.
HRESULT Project_WriteFile(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int saveMode, ProjectFileJob* job);

// Reads a project file into a fresh project (the caller holds its lock in
// modify mode). `droppedTrack` (may be null) tells that a track could not be
// added; `version` (may be null) gets the file's format version. With
// `skipMedia` the media list is not read. QZ_E_SHORTRECORD when it is not a
// project file or a list is damaged, E_FAIL when a chunk reaches past the file.
// Records that cannot be valid are left out (persistence/projectfilecheck.h);
// their number goes to the job's damagedLeftOut.
HRESULT Project_ReadFile(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int unused, ProjectFileJob* job,
                         const wchar_t* path, BOOL* droppedTrack, DWORD* version, BOOL skipMedia);

constexpr int kProjectIdClassCurrent = 1;
// The file's id class (1 current, 2 and 3 older project files, 0 none) and
// its size; TRUE for classes 1 to 3. By path: FALSE when it cannot be opened.
BOOL ProjectFile_GetIdClass(HANDLE file, int64_t* size, int* idClass);
BOOL ProjectFile_GetIdClassByPath(const wchar_t* path, int64_t* size, int* idClass);
// FALSE when the file is of class 1 and its project record has the current
// header size and format version; TRUE otherwise.
BOOL ProjectFile_IsCurrentFormat(HANDLE file);

// The chunk dispatch: writes the chunk of the GUID with its object (and the
// extra the routine takes); E_UNEXPECTED for a GUID without a writer.
HRESULT ProjectFile_WriteChunk(HANDLE file, IQzFileStream* stream, const GUID& guid, const void* object,
                               const void* extra);
// Reads the chunk whose header was just read (payload `*size` bytes) with the
// stream's window on its payload, restores the position and skips the chunk;
// `*size` then holds the skipped size. E_UNEXPECTED for a GUID without a reader.
HRESULT ProjectFile_ReadChunk(HANDLE file, IQzFileStream* stream, int64_t* size, const GUID& guid, void* object,
                              void* extra);
