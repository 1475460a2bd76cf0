// ZIP archives from the open list: the user chooses the folder their files
// go to, every file of the archive is extracted there (a file already there
// is replaced only when the user says so), and the projects among them are
// opened. A name that would leave the chosen folder (an absolute path, a
// drive, "..", a device name) is not extracted. A damaged archive or a file
// that cannot be written is shown in the error box, naming the archive and
// why; nothing of the archive is opened then.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CQzZipArchive;

// Where an entry of the archive goes inside `folder` (which ends with a
// backslash): the folder and the name with '/' as '\'; empty for a name
// that would leave the folder or names no file (a folder entry).
std::wstring Archive_TargetOf(const std::wstring& folder, const std::wstring& name);

// Extracts every file of the archive into `folder` (made with the folders
// the names hold), asking before replacing a file (IOpenListHost::AskOverwrite),
// and lists the extracted projects. S_OK, or the first failure (a damaged
// entry, a file that could not be written), which ends the extraction.
HRESULT Archive_ExtractProjects(const CQzZipArchive& archive, const std::wstring& folder,
                                std::vector<std::wstring>* projects);

// The whole open of an archive: the folder asked for (1 when the user
// cancelled; a failure when nobody can be asked, as in a run without a
// window), the archive read and extracted, its projects opened (their
// result). A failure before the projects open is shown in the error box and
// returned; one of the projects' open is returned with its detail line given
// (as an entry of the open list gives it) for the caller's box, and
// `*openFailed` (when asked) tells which of the two it was.
HRESULT Archive_Open(const wchar_t* path, BOOL* openFailed = nullptr);
