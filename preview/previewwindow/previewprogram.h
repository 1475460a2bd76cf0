// What the preview window asks of the program around it: the project's
// properties and the Preferences dialog at a page, both over the window's
// owner, and a saved snapshot file added to the project media. The program
// installs its answers at start-up; without them nothing opens, each call
// answers S_FALSE, a snapshot stays out of the media and a media preview's
// video waits on the trimmer output until the user opens the Video Preview.
#pragma once

#include <windows.h>

#include <cstdint>

struct IPreviewProgram {
  // The project properties at the page (0 video); S_OK when the sheet was shown.
  virtual HRESULT ShowProjectProperties(HWND owner, int32_t page) = 0;
  // The Preferences dialog at the page key (framework/preferencesdialog.h);
  // what it changed is kept as Options > Preferences keeps it.
  virtual HRESULT ShowPreferences(HWND owner, int32_t pageKey) = 0;
  // A snapshot file is saved: it joins the project media and the Project Media window shows.
  virtual void AddSnapshotToMedia(const wchar_t* path) = 0;
  // A media preview with video (not the Trimmer's own play) starts while the
  // Video Preview is closed: the program opens it where its window was last,
  // so that the video shows.
  virtual void OpenVideoPreview() = 0;

 protected:
  ~IPreviewProgram() = default;
};

// Installs the answers (null takes them back); returns the previous ones.
IPreviewProgram* PreviewProgram_Install(IPreviewProgram* program);
void PreviewProgram_TakeBack(IPreviewProgram* program);
HRESULT PreviewProgram_ShowProjectProperties(HWND owner, int32_t page);
HRESULT PreviewProgram_ShowPreferences(HWND owner, int32_t pageKey);
void PreviewProgram_AddSnapshotToMedia(const wchar_t* path);
void PreviewProgram_OpenVideoPreview();
