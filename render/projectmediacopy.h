// Copying a project's media files into a folder (the folder of the project
// when it is saved with its media) and switching the project to the copies.
// The copying is a job's work and touches no record; the switch runs on the
// thread that owns the project, in one undo step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZPROJECT;
struct QZMEDIA;

// One media file to copy: the record and the file its copy got (empty until copied).
struct ProjectMediaCopyItem {
  QZMEDIA* media;
  wchar_t source[MAX_PATH];
  wchar_t target[MAX_PATH];
  BOOL renamed;  // the copy has a numbered name: a file of the same name was there
  // A trimmed copy (render/trimmedmediacopy.h): part n (from 1) of its file,
  // its range in the media (100-ns units) and the used-range record of the
  // media's merged list it came from. A part number of 0 copies the whole file.
  int32_t part;
  int64_t start;
  int64_t length;
  int32_t rangeIndex;
};

// Progress and cancel of the copying (both may be null).
struct ProjectMediaCopyProgress {
  void (*report)(void* context, int percent);
  BOOL (*cancelled)(void* context);
  void* context;
};

// Undo step of the switch.
constexpr int kUndoOpCopyMedia = 1145;

// The name a copy gets in `folder` (with or without its trailing backslash):
// the file name for counter 0, "name - n.ext" (or "name - n") for counter n.
HRESULT ProjectMediaCopy_MakeTargetName(const wchar_t* folder, const wchar_t* fileName, int counter, wchar_t* out,
                                        int capacity);

// The project's media files to copy: not sub-clips or generated media, not
// offline, not already in `folder` (compared without case).
HRESULT ProjectMediaCopy_Plan(QZPROJECT* project, const wchar_t* folder, std::vector<ProjectMediaCopyItem>* items);

// Copies every planned file into `folder`, with its side files (audio
// proxies, caption files, the project link, the peak file) under the copy's
// name, or writes its trimmed part as a wave file of its own; a name already there gives the copy a numbered name (never overwrites). Stops at the first failure (the
// files already copied keep their copies); QZ_E_CANCELLED when cancelled.
// `renamedCount` (may be null) gets how many copies got a numbered name.
HRESULT ProjectMediaCopy_CopyFiles(std::vector<ProjectMediaCopyItem>* items, const wchar_t* folder,
                                   const ProjectMediaCopyProgress* progress, int* renamedCount);

// Switches every take of each copied media to a record of its copy, in one
// undo step; the old record leaves the project's list once no take plays it.
// The count of media switched in *switched (may be null).
HRESULT ProjectMediaCopy_SwitchProject(QZPROJECT* project, const std::vector<ProjectMediaCopyItem>& items,
                                       int* switched);
