// What the timeline's event commands open in windows of later libraries:
// the event's media in the trimmer (Open in Trimmer, Open Parent in Trimmer,
// the edit details' Open in Trimmer) and the event's Properties, its media's
// Properties and the red-eye window, and the project media window's
// selection (Select in Media Pool) and the external audio and image editors
// (Open in Audio Editor, Open in Image Editor). Each is a seam the program's start-up
// installs (shell/startup/programservices.cpp: the shell's trimmer dock, the
// media pool and the shell's media pool pane); while none is installed its commands wait for it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct QZMEDIA;
struct TrackViewContext;

class ITrackViewTrimmerOpener {
 public:
  // Opens the event's media (or its parent media) in the trimmer.
  virtual HRESULT OpenEvent(QZEVENT* event, bool openParent) = 0;
  // Hands a trimmer command the timeline's keys carry (Edit.Trimmer.Overwrite,
  // CutFromCursor, CutToCursor, FitToFill) to the open trimmer window;
  // S_FALSE while none is open.
  virtual HRESULT RunCommand(UINT /*command*/) { return S_FALSE; }

 protected:
  ~ITrackViewTrimmerOpener() = default;
};

class ITrackViewEventWindows {
 public:
  // CMD_EVENT_PROPERTIES, CMD_EVENT_MEDIA_PROPERTIES or CMD_EVENT_RED_EYE_REDUCTION for the event.
  virtual HRESULT Open(TrackViewContext* ctx, QZEVENT* event, UINT command) = 0;

 protected:
  ~ITrackViewEventWindows() = default;
};

class ITrackViewMediaWindow {
 public:
  // Opens or shows the project media window and selects the media there
  // (added to its selection with `extend`); S_FALSE when the window cannot be
  // shown.
  virtual HRESULT SelectMedia(QZMEDIA* const* media, int count, bool extend) = 0;

 protected:
  ~ITrackViewMediaWindow() = default;
};

class ITrackViewExternalEditors {
 public:
  // The region (samples; length -1: the whole file) of the file in the audio
  // editor the preferences name; S_FALSE when none was started (no editor
  // set, said in a box; a file no audio editor opens).
  virtual HRESULT OpenAudio(const wchar_t* path, int64_t start, int64_t length) = 0;
  // The file in the image editor the preferences name; S_FALSE as above.
  virtual HRESULT OpenImage(const wchar_t* path) = 0;
  // The configured audio editor's kind (its menu texts name it): -1 when
  // none is configured, 1 and 2 the two kinds with texts of their own.
  virtual int AudioEditorKind() { return -1; }
  // Whether an image editor is configured (the menu offers it only then).
  virtual BOOL HasImageEditor() { return FALSE; }
  // Whether the file is a project, which no audio editor opens.
  virtual BOOL IsProjectFile(const wchar_t* /*path*/) { return FALSE; }

 protected:
  ~ITrackViewExternalEditors() = default;
};

// Null takes the installed one back (the commands wait again); each returns
// the one it replaces.
ITrackViewTrimmerOpener* TrackView_InstallTrimmerOpener(ITrackViewTrimmerOpener* opener);
ITrackViewEventWindows* TrackView_InstallEventWindows(ITrackViewEventWindows* windows);
ITrackViewMediaWindow* TrackView_InstallMediaWindow(ITrackViewMediaWindow* window);
ITrackViewExternalEditors* TrackView_InstallExternalEditors(ITrackViewExternalEditors* editors);
// The installed external editors, or null while their commands wait.
ITrackViewExternalEditors* TrackView_ExternalEditors();
// The installed media window, or null while Select in Media Pool waits.
ITrackViewMediaWindow* TrackView_MediaWindow();
// The installed trimmer opener, or null while the trimmer's commands wait.
ITrackViewTrimmerOpener* TrackView_TrimmerOpener();
