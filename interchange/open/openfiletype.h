// What a path given to the open list is: its open type (kernel/vocabulary/
// opentypes.h) by its content in a fixed order, the extension deciding only
// where a file has no reliable signature.
#pragma once

#include <windows.h>

// The open type of a path, in this order: a pseudo-media path is a file; a
// file that does not open is a device path when the device explorer knows it,
// else a file (a peak file by its ".qzk"); then ZIP archive, project, CD
// track (".cda"), CD-layout project; a non-executable text is a script by its
// extension, else its text EDL or text; a non-executable non-text is AAF, else
// its text EDL, else a file; an executable is a plug-in when it registers
// itself. A shortcut is classified as its target. Never fails.
int GetFileOpenType(const wchar_t* path);
