// Edit Source Project on an event: the project that made the event's media
// (the link a render with a path reference leaves in or beside the file, or
// the file of a project used as media) opens in place of the current one;
// a right-button drop's Open Project opens a dropped project file the same
// way. Opening a project is the frame's: start-up installs the opener
// (shell/startup/programservices.cpp); while none is installed the command
// waits for it.
#pragma once

#include <windows.h>

struct QZEVENT;
struct QZMEDIA;
struct TrackViewContext;

class ITrackViewProjectOpener {
 public:
  // Opens the project file as File > Open does (the save prompt first; the
  // load may go on as a job after the call). 1 when the user kept the
  // current project.
  virtual HRESULT OpenProject(const wchar_t* path) = 0;
  // Whether the file is a project file (a drop's menu offers to open it).
  virtual BOOL IsProjectFile(const wchar_t* /*path*/) { return FALSE; }

 protected:
  ~ITrackViewProjectOpener() = default;
};

// Null takes the installed one back; returns the one it replaces.
ITrackViewProjectOpener* TrackView_InstallProjectOpener(ITrackViewProjectOpener* opener);
// The installed opener, or null.
ITrackViewProjectOpener* TrackView_ProjectOpener();

// The path of the project the media names as its source, as its open read it
// from the file (`chars` characters at least MAX_PATH): S_OK; QZ_E_NOTFOUND
// when the file names no project.
HRESULT TrackView_SourceProjectOf(QZMEDIA* media, wchar_t* path, int chars);

// Whether the id is Edit Source Project and an opener is installed.
bool TrackView_SourceProjectCommandRuns(UINT id);
// Runs Edit Source Project for the event (its active take's media, when
// online); false for other ids or without an opener. A file that names no
// project fails with the file's name in the error details.
bool TrackView_RunSourceProjectCommand(TrackViewContext* ctx, UINT id, QZEVENT* event, HRESULT* result);
