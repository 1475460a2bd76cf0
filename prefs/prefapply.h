// Making an edited preference block the live one: validation, the notices
// when a change needs a restart, a reopened project or more memory, the copy,
// and then each subsystem whose preferences changed is told (the groups of
// prefs/prefchanges.h); the metronome, the shortcut texts of the menus, the
// video engine's threads, the kernel's keyframe default, the audio engine and
// the main frame's repaint are told at every commit.
#pragma once

#include <windows.h>

struct AppPrefs;

// What a commit needs of the program's frame, installed at start-up
// (shell/startup/programservices.cpp). Without one there is no main window:
// nothing of the frame is told.
class IPrefsCommitHost {
 public:
  // The program's main window; null when it runs without one.
  virtual HWND MainFrame() = 0;
  // Puts the key map's shortcut texts on the main menu's items again.
  virtual void AddShortcutTexts() = 0;

 protected:
  ~IPrefsCommitHost() = default;
};

// Installs the host (null takes it back); returns the previous one.
IPrefsCommitHost* Preferences_InstallCommitHost(IPrefsCommitHost* host);

// Validates `next` in place, tells the user what needs a restart or a
// reopened project, copies it over `live` and tells the subsystems.
void Preferences_Apply(AppPrefs* next, AppPrefs* live);
// Shows at most one notice over the active window: the restart notice when
// any restart preference differs, else the reopen notice when the reopen
// preference differs. Returns the notice's string id, or 0.
UINT Preferences_CheckRestartNeeded(const AppPrefs& live, const AppPrefs& next);
// The window repainted after a commit (the sheet's owner while it is open).
void Preferences_SetRepaintWindow(HWND window);
// The preferences that live outside the block take its values: the kernel's
// keyframe type of new video-effect keyframes and the audio editor kind the
// toolbar's tooltip names. Start-up calls it once the
// block is loaded; every commit calls it.
void Preferences_PushToKernel(const AppPrefs& prefs);

// A raise of the RAM preview's maximum by more than this (MB) is warned about.
constexpr int kRamPreviewRaiseWarnedMB = 128;
