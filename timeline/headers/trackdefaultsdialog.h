// Who sets the default properties of new tracks from a track (the track
// menu's "Set Default Track Properties"): a seam the program's start-up
// installs (shell/files/trackdefaults.cpp); while none is installed the
// command is grey and, sent anyway, says what it waits for.
#pragma once

#include <windows.h>

struct QZTRACK;

class ITrackDefaultsDialog {
 public:
  // Shows the choice for the track's type and writes what the user ticked
  // into the preferences; 1 also when the user cancels.
  virtual HRESULT SetFromTrack(HWND owner, QZTRACK* track) = 0;

 protected:
  ~ITrackDefaultsDialog() = default;
};

// Installs the dialog (null takes it back) and returns the one it replaces.
ITrackDefaultsDialog* TrackCommands_InstallDefaultsDialog(ITrackDefaultsDialog* dialog);
// The installed dialog, or null.
ITrackDefaultsDialog* TrackCommands_DefaultsDialog();
