// Prerendered video files of a project.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZTRACK;

// One prerendered segment (record kind 70).
struct PrerenderedSegment {
  int64_t id;
  int64_t start;
  int64_t length;
  wchar_t path[260];
  WORD dosDate;
  WORD dosTime;
};

// Creates the valid and the stale prerendered-file lists of a project.
HRESULT PrerenderedLists_Create(QZPROJECT* project);
// Frees both lists under the modify lock.
HRESULT PrerenderedVideo_FreeLists(QZPROJECT* project);
// Moves the valid segments that a video track's events cover (all of them for
// a null track) to the stale list after a video change.
void PrerenderedVideo_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags);
