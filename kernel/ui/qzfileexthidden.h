// The system's "hide extensions of known file types" setting, as the
// Explorer pane's list and its renames follow it: the Windows shell keeps it
// for the user as the value HideFileExt of its Advanced key, and a type is
// known when its extension is registered with a program id.
#pragma once

#include <string>

// True while the user's shell setting hides file name extensions (the value
// is not 0); a missing or unreadable value shows them, as Wine's shell does.
bool QzIsExplorerFileExtHidden();

// True for a file type the system knows: its extension (with the dot) names
// a program id among the user's or the machine's classes, and that class does
// not ask for its extension to be shown always (AlwaysShowExt).
bool QzIsKnownFileType(const wchar_t* extension);

// The extension a list leaves out of a file's name (with its dot): empty
// while extensions are shown, for folders, for names without one and for
// file types the system does not know.
std::wstring QzExplorerHiddenExtension(const wchar_t* name, bool folder);

// The name a list shows for a file named `name`: without its extension (the
// last dot and what follows, when the dot does not start the name) while
// extensions are hidden and the type is known, else `name` itself. Folders keep their names.
std::wstring QzExplorerShownFileName(const wchar_t* name, bool folder);
