// The Preferences dialog as every window asks for it: Options > Preferences
// and the windows that open one page of it. The preferences library
// installs the dialog at start-up; without it nothing opens.
#pragma once

#include <windows.h>

struct AppPrefs;

// Page keys callers ask for (a key that names no page opens the first).
enum : int {
  kPrefsPageGeneral = 0,
  kPrefsPageVideo = 1,
  kPrefsPageAudio = 2,
  kPrefsPagePreviewDevice = 3,
  kPrefsPageAudioDevice = 5,
  kPrefsPageCdSettings = 6,
  kPrefsPageEditing = 7,
  kPrefsPageDisplay = 8,
  kPrefsPageSync = 9,
  kPrefsPageInternal = 10,
  kPrefsPageExternalControl = 12,
  kPrefsPageMidi = 13,
  kPrefsPageVstEffects = 15,
};

class IPreferencesDialog {
 public:
  // Shows the sheet over `owner` on the page of `pageKey` and returns when it
  // closed: 0; 1 without showing anything while the transport records;
  // E_OUTOFMEMORY when no working copy could be had.
  virtual HRESULT Show(HWND owner, AppPrefs* live, int pageKey) = 0;

 protected:
  ~IPreferencesDialog() = default;
};

// Installs the dialog (null takes it back); returns the previous one.
IPreferencesDialog* PreferencesDialog_Install(IPreferencesDialog* dialog);
// Takes `dialog` back if it is still the installed one.
void PreferencesDialog_TakeBack(IPreferencesDialog* dialog);

// The installed dialog's answer; S_FALSE, nothing shown, while none is installed.
HRESULT Preferences_ShowDialog(HWND owner, AppPrefs* live, int pageKey);
