// The clean-up dialog of prerendered video (218, Tools > Clean Up
// Prerendered Video): delete the inactive (stale) files, all of them, or the
// active ones within the time selection. One at a time: a second request
// closes the open dialog with Cancel.
#pragma once

#include <windows.h>

struct QZPROJECT;

enum : int {
  IDD_PRERENDER_CLEANUP = 218,
  IDC_CLEANUP_INACTIVE = 1376,
  IDC_CLEANUP_ALL = 1388,
  IDC_CLEANUP_SELECTION = 1741,
};

// S_OK after the chosen deletion, QZ_E_CANCELLED when cancelled (or when it
// closed an open dialog instead).
HRESULT PrerenderedVideo_ShowDeleteDialog(HWND owner, QZPROJECT* project);

// What answers the dialog in its place while installed (tests): the control
// of the chosen deletion or IDCANCEL. Null takes it back: the dialog shows.
struct IPrerenderCleanupAnswer {
  virtual INT_PTR Answer() = 0;

 protected:
  ~IPrerenderCleanupAnswer() = default;
};
void PrerenderedVideo_InstallDeleteAnswer(IPrerenderCleanupAnswer* answer);
