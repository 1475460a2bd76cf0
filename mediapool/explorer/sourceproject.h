// The media menu's Edit Source Project: a file rendered with its project's
// path in it (or in its link side file) opens that project again, in this
// program for its own projects, else in the application the project's
// extension names.
#pragma once

#include <windows.h>

#include <string>

struct QZMEDIA;

// What opens one of this program's projects for the command: the frame's open
// list, installed at start-up (shell/startup/programservices.cpp). Without one
// the command answers E_NOTIMPL and shows so.
struct IMediaPoolProjectOpener {
  // Opens the project as File > Open does (the open project may ask to be saved first).
  virtual HRESULT OpenProject(const wchar_t* path) = 0;

 protected:
  ~IMediaPoolProjectOpener() = default;
};

// Installs the opener (null takes it back); returns the one it replaces.
IMediaPoolProjectOpener* MediaPool_InstallProjectOpener(IMediaPoolProjectOpener* opener);

// The application that edits a linked project of this extension (".tav" is
// this program's, ".kma" and ".kma-zip" the KEMA application's), case ignored;
// null for any other.
const wchar_t* MediaPool_SourceApplicationOf(const wchar_t* projectPath);

// The menu item's text and whether it is enabled for `media` (null: none):
// greyed "Edit Source Project" without a linked project, else the project's
// file name, with the application's name when the extension has one.
std::wstring MediaPool_EditSourceMenuText(const QZMEDIA* media, bool* enabled);
// The same text for a linked project's path or file name (null or empty: none).
std::wstring MediaPool_EditSourceTextOf(const wchar_t* project);

// Opens the linked project of `media`. S_FALSE for a media that names none.
// A linked project that is gone (QZ_E_MEDIANOTFOUND), an opener that fails or
// an application that does not start shows the error box with the project's
// path over `owner` and is answered; nothing else changes then.
HRESULT MediaPool_EditSourceProject(HWND owner, const QZMEDIA* media);
