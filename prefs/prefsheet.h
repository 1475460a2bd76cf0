// The Preferences sheet: the pages in their fixed order (the pages not built
// yet are left out, so no tab is ever empty), the page a caller asks for by
// its key, the Internal page as the last tab while Shift is held, and the
// working copy the pages edit until one of them commits it.
#pragma once

#include <windows.h>

struct AppPrefs;
class IPreferencesDialog;

// Shows the sheet and returns when it closed: 0; 1 with nothing shown while
// the transport records; E_OUTOFMEMORY without a working copy.
HRESULT PrefsSheet_Show(HWND owner, AppPrefs* live, int pageKey);
// The open sheet's window, or null.
HWND PrefsSheet_OpenSheet();
// How many times the open (or last) sheet committed its working copy.
int PrefsSheet_CommitCount();

// The dialog start-up installs (framework/preferencesdialog.h).
IPreferencesDialog* PrefsSheet_Dialog();

// One page of the table: its key and whether it is built.
struct PrefsPageEntry {
  UINT title;       // resource string
  WORD dialog;      // dialog template
  DLGPROC proc;     // null: not built yet, left out of the sheet
  int key;          // the number callers ask for the page by
  int helpTopic;    // the page's help topic (F1, the Help button); 0: none
};
const PrefsPageEntry* PrefsSheet_Pages(int* count);
