// The wizard's file names: the project's folder of each kind of destination,
// the output path a format and template give, the default movie path, and
// the save and open dialogs of the render pages.
#pragma once

#include <windows.h>

#include <string>

#include "kernel/fileio/qzrenderinterfaces.h"

struct QZPROJECT;

// The project's folder kind of a wizard kind.
int RenderWiz_FolderKind(int kind);
// The project's folder of the kind (created when asked); E_INVALIDARG for a
// null buffer. A folder the project gives no name falls back to the
// project file's folder, else the current folder.
HRESULT RenderWiz_GetDefaultFolder(wchar_t* buffer, BOOL create, QZPROJECT* project, int size, int kind);
// The output path: the folder and name of the buffer (with `keep`) or the
// kind's folder and the project's name, made a valid file name, with the
// template's extension override or the class's default extension.
void RenderWiz_BuildOutputPath(QZPROJECT* project, wchar_t* buffer, int size, int kind,
                               IQzRenderFileClass* renderClass, const QZTEMPLATE* format, BOOL keep);
// The same folder and name with the extension of the last render (when asked) or none.
void RenderWiz_BuildDefaultPath(QZPROJECT* project, wchar_t* buffer, int kind, int size, BOOL keep,
                                BOOL addLastExtension);
// A name with the characters a file name may not hold replaced by '_'.
std::wstring RenderWiz_ValidFileName(const std::wstring& name);
// The folder of a path (without its last separator), its file name, its extension (with the dot).
std::wstring RenderWiz_FolderOf(const std::wstring& path);
std::wstring RenderWiz_FileNameOf(const std::wstring& path);
std::wstring RenderWiz_ExtensionOf(const std::wstring& path);

// The whole file's bytes; false when it cannot be opened or read.
bool RenderWiz_ReadFile(const std::wstring& path, std::string* bytes);
// Writes the bytes as the whole file (over a file there, taking its place only
// once written whole); false when it cannot, the file there left as it was.
bool RenderWiz_WriteFile(const std::wstring& path, const std::string& bytes);

// The open dialog's filter of media files: all files, the known stream
// types and the file-I/O manager's known media, as "text\tpattern\t" pairs.
std::wstring RenderWiz_BuildOpenFilter();
// The save and open dialogs with the title of a file path choice; nonzero
// when the user confirmed. The save dialog starts in the path's folder and
// offers the extension.
BOOL RenderWiz_BrowseSaveFile(HWND owner, wchar_t* path, int size, const wchar_t* extension, DWORD flags);
BOOL RenderWiz_BrowseOpenFile(HWND owner, wchar_t* path, int size, const wchar_t* folder, const wchar_t* filter,
                              DWORD flags);
