// The trimmer's commands: one dispatcher for the context menu, the toolbar,
// the keys and the strip's host table, and the context menu itself with its
// stream and channel choices.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"

#include "timeline/view/layout/trackviewtypes.h"

struct QZMEDIA;

struct TrimmerPane;

const TrackViewHost* TrimmerCommands_HostTable();
// Runs a command; 0 when it was taken, else the id.
LRESULT Trimmer_OnCommand(TrimmerPane* pane, UINT id, UINT code, int hitRow);
// A key notification of the event area (the strip's key command or
// WM_KEYDOWN, translated through the key map's "Trimmer" context): 1 when the
// trimmer took it, 0 to leave it to the strip.
LRESULT TrimmerCommands_OnKey(TrimmerPane* pane, UINT code, WPARAM wparam, LPARAM lparam);
// Builds the context menu for a hit row (-2 none); the caller destroys it.
HMENU TrimmerCommands_BuildMenu(TrimmerPane* pane, int hitRow);
// Shows the context menu at a screen point and runs the chosen command.
void TrimmerCommands_ShowContextMenu(TrimmerPane* pane, POINT screen, int hitRow);

// What the trimmer asks of the program around it (the external editors and
// the open list); the shell installs it. Without it the editor commands do
// nothing and every file opened in the trimmer is taken for media.
struct ITrimmerShell {
  virtual BOOL OpenAudioEditor(const wchar_t* path, int64_t start, int64_t length, uint32_t channels) = 0;
  virtual BOOL OpenImageEditor(const wchar_t* path) = 0;
  // Sorts files opened in the trimmer as the program's open list does: the
  // media among them in order (a CD track as the file extracted from it),
  // files nothing opens left out, and the first project, archive or
  // interchange file among them in `other` (empty when there is none).
  virtual void SortFiles(const wchar_t* const* paths, int count, std::vector<std::wstring>* media,
                         std::wstring* other) {
    for (int i = 0; i < count; ++i)
      if (paths[i] && paths[i][0]) media->emplace_back(paths[i]);
    other->clear();
  }
  // Opens such a file as the program opens it (a project as the current
  // project, an edit list or interchange file imported), a failure shown in
  // its box: S_OK when it opened.
  virtual HRESULT OpenOther(const wchar_t* path) {
    (void)path;
    return QZ_E_NOREADER;
  }
  // True while an image editor is set (the menu offers it for the video row).
  virtual BOOL HasImageEditor() { return FALSE; }
  // The kind of the audio editor set (1, 2 or another; -1 with none), which names its menu item.
  virtual int AudioEditorKind() { return -1; }
  // True for a project file, which the audio editor does not open.
  virtual BOOL IsProjectFile(const wchar_t* path) {
    (void)path;
    return FALSE;
  }
  // Shows the media's properties sheet owned by the window, as an undo step
  // of the project that lists the media; a failure shown in its box.
  virtual HRESULT ShowMediaProperties(HWND owner, QZMEDIA* media) {
    (void)owner;
    (void)media;
    return S_FALSE;
  }

 protected:
  ~ITrimmerShell() = default;
};
void Trimmer_InstallShell(ITrimmerShell* shell);
ITrimmerShell* Trimmer_Shell();
