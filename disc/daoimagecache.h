// Where the disc-at-once burn keeps the disc's image between its passes
// ("daotemp.dat"), and its removal. The burn deletes the file before its
// dialog (an image left by a program that ended during a burn is another
// mix's) and after it, so an image never outlives the burn that made it.
#pragma once

#include <windows.h>

// `folder` + "\daotemp.dat" when the folder exists, else the file beside
// the program's executable.
void DaoImageCache_BuildPath(const wchar_t* folder, wchar_t (&path)[MAX_PATH]);

// Deletes the image at `path`: true when there was one to delete.
bool DaoImageCache_Delete(const wchar_t* path);
