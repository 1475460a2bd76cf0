// What the model asks of the renderer about a project's prerendered video
// files: which of them an edit or a change on disk makes stale. The renderer
// implements it; start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct QZMEDIA;
struct PrerenderedSegment;

// Invalidate's flag: also check the files on disk and bring back the stale
// segments that match the timeline again.
constexpr DWORD kPrerenderedCheckFiles = 0x1;

struct IModelPrerenderedFiles {
  virtual void Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags) = 0;
  virtual void RecheckFiles(QZPROJECT* project) = 0;
  // The valid segment whose range holds the time, with its file open; null.
  virtual const PrerenderedSegment* FindSegmentAt(QZPROJECT*, int64_t) { return nullptr; }
  // A segment leaves its list for good: its file is let go (and deleted with
  // its companions when `deleteFiles`).
  virtual void ReleaseSegment(PrerenderedSegment*, BOOL) {}
  // A valid segment and its files are deleted (the marker bar's Delete).
  virtual HRESULT DeleteSegment(QZPROJECT*, const PrerenderedSegment*) { return E_NOTIMPL; }

 protected:
  ~IModelPrerenderedFiles() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// calls below do nothing (every listed file stays as it is).
void ModelServices_SetPrerenderedFiles(IModelPrerenderedFiles* service);
IModelPrerenderedFiles* ModelServices_GetPrerenderedFiles();

// Moves the valid segments that a video track's events cover (all of them for
// a null track) to the stale list after a video change.
void PrerenderedVideo_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags);
// Drops every rendered file whose stored DOS date and time no longer match
// the file on disk, and marks the views for refresh when any went.
void PrerenderedVideo_RecheckFiles(QZPROJECT* project);
// Null while nothing is installed.
const PrerenderedSegment* PrerenderedVideo_FindSegmentAt(QZPROJECT* project, int64_t time);
void PrerenderedVideo_ReleaseSegment(PrerenderedSegment* segment, BOOL deleteFiles);
// Deletes a valid segment with its files; E_NOTIMPL while nothing is installed.
HRESULT PrerenderedVideo_DeleteSegment(QZPROJECT* project, const PrerenderedSegment* segment);
// Whether segments can be deleted (a renderer is installed).
bool PrerenderedVideo_CanDeleteSegments();
