// Entering a media file into a media list for the timeline: the project's
// list (one undo step, the media pool's current bin, the audio stream option
// and, when waveforms are shown, peak building at once) or the program-wide
// list that dragged files are looked at through; and finding a listed record.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZMEDIA;

constexpr int kUndoOpAddMediaFile = 1105;  // the step's text is the path
// The audio stream option of media entering a project.
constexpr int kAddedMediaAudioOption = 1;

// Finds or creates the record of the path in the project's media list (the
// program-wide list with a null project, under the current project's lock).
// A record new to the project is one undo step: it keeps the list's use, goes
// into the media pool's current bin and starts its background open. A record
// the project lists already changes nothing. The record is returned (it may
// be null with a success code); on failure nothing changed.
// A new record whose settings are the user's to give (an image sequence, its
// frame rate not applied yet) is shown in the installed properties sheet first,
// inside the step. `listFlags` are the media list's MEDIALIST_* flags:
// MEDIALIST_KEEPFAILED lists a file that does not open as an offline record.
HRESULT Media_AddFileToList(const wchar_t* path, QZPROJECT* project, QZMEDIA** media, DWORD listFlags = 0);
// The properties sheet a newly added record that needs its settings (an
// image sequence without its rate) shows, inside the add's undo step. The
// media pool implements it (mediapool/mediapoolservices.h); start-up installs it.
struct IMediaAddPropertiesPrompt {
  virtual HRESULT ShowProperties(QZPROJECT* project, QZMEDIA* media) = 0;

 protected:
  ~IMediaAddPropertiesPrompt() = default;
};
// Installs the prompt (null takes it back) and returns the one it replaces.
// Without one no sheet is shown (S_FALSE).
IMediaAddPropertiesPrompt* Media_InstallPropertiesPrompt(IMediaAddPropertiesPrompt* prompt);
// The record of the path in the project's list (or the program-wide one);
// null when there is none or it is busy.
QZMEDIA* Media_FindInList(QZPROJECT* project, const wchar_t* path);
