// The script editor's options: one word kept in the settings store for
// every editor of the program, and read again by each new editor and run.
#pragma once

#include <windows.h>

enum : DWORD {
  kScriptEditorSaveBeforeRun = 0x1,  // a run of unsaved text saves the buffer first and runs the file
  kScriptEditorWordWrap = 0x2,       // the code panes wrap their lines (no horizontal scroll bar)
  kScriptEditorNewUtf16 = 0x4,       // new scripts are UTF-16
  kScriptEditorAlwaysUtf16 = 0x8,    // new scripts are UTF-16 and every save writes UTF-16
};

// The settings store's value of the word.
inline constexpr int kMetricScriptEditorOptions = 3955;

DWORD ScriptEditorOptions_Get();
HRESULT ScriptEditorOptions_Set(DWORD options);
