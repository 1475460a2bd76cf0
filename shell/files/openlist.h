// The list of files to open that a drop on the frame builds: each path with
// its open type, the classification into a mask of open types, and opening
// the entries the list opens itself (project files). Stands in for the open
// list of the project-file import layer with what file drop needs of it; the
// import layer's own open list (media placement, scripts, interchange
// formats, plug-in registration) replaces it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Open types.
enum : int {
  OPEN_TYPE_MEDIA = 1,           // media not yet probed
  OPEN_TYPE_MEDIA_NO_STREAMS = 2,
  OPEN_TYPE_MEDIA_AUDIO = 3,
  OPEN_TYPE_MEDIA_VIDEO = 4,
  OPEN_TYPE_MEDIA_AUDIO_VIDEO = 5,
  OPEN_TYPE_PROJECT = 6,
  OPEN_TYPE_PLUGIN = 7,
  OPEN_TYPE_UNOPENABLE = 22,
};

// The mask bit of an open type.
constexpr uint32_t OpenType_Bit(int type) { return type > 0 && type <= 32 ? 1u << (type - 1) : 0; }

struct OpenListEntry {
  wchar_t path[MAX_PATH];
  int type;
};

struct OpenList {
  std::vector<OpenListEntry> entries;
};

// The open type a path has before its streams are known: 6 for project files,
// 22 for a path that is no file, else 1.
int GetFileOpenType(const wchar_t* path);
// Adds the path with its open type, creating the list on first use.
// E_INVALIDARG for an empty path or one longer than MAX_PATH - 1.
HRESULT OpenList_Add(OpenList** list, const wchar_t* path);
void OpenList_Free(OpenList* list);
// Gives media entries their types by their streams (through the file-I/O
// manager; a file it cannot open is unopenable) and returns the mask of types.
uint32_t OpenList_Classify(OpenList* list);
// Handles and removes the plug-in entries (none are registered from a drop
// yet: they are removed). Returns 0.
int OpenList_ProcessType7Entries(OpenList* list);
// Opens the first project entry as the project and removes it: its result
// (a failure is shown in the error box), or 0 when the list holds none.
HRESULT OpenList_OpenFirstDirect(OpenList* list);
bool OpenList_IsEmpty(const OpenList* list);
