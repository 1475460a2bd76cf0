// Files opened in the trimmer, sorted and opened through the open list: the
// trimmer takes the media among them; a project, archive or interchange file
// among them opens as the program opens it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct QZMEDIA;

// The media among the paths in order (a CD track as the audio file extracted
// from it, a file no reader opens left out), and in `other` the first project,
// edit list, interchange file or archive among them (the rest of those are
// left out: one opens at a time).
void TrimmerOpen_Sort(const wchar_t* const* paths, int count, std::vector<std::wstring>* media, std::wstring* other);
// Opens such a file through the open list: S_OK when it opened, 1 when the
// user kept the current project at the save prompt, else the failure, which
// its box has named.
HRESULT TrimmerOpen_Other(const wchar_t* path);
// The media's properties sheet owned by the window, as an undo step of the
// project that lists the media (none for a file no project lists yet); a
// failure is shown in its box and returned.
HRESULT TrimmerOpen_MediaProperties(HWND owner, QZMEDIA* media);
