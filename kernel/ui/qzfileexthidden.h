// The system's "hide extensions of known file types" setting, as the
// Explorer pane's list and its renames follow it: the Windows shell keeps it
// for the user as the value HideFileExt of its Advanced key.
#pragma once

#include <string>

// True while the user's shell setting hides file name extensions (the value
// is not 0); a missing or unreadable value shows them, as Wine's shell does.
bool QzIsExplorerFileExtHidden();

// The extension a list leaves out of a file's name (with its dot): empty
// while extensions are shown, for folders and for names without one.
std::wstring QzExplorerHiddenExtension(const wchar_t* name, bool folder);

// The name a list shows for a file named `name`: without its extension (the
// last dot and what follows, when the dot does not start the name) while
// extensions are hidden, else `name` itself. Folders keep their names.
std::wstring QzExplorerShownFileName(const wchar_t* name, bool folder);
