// The folder preferences the settings store keeps: each names a folder that
// exists once the block is validated. A folder that is gone is replaced by a
// default of its kind: the temporary files folder by the program's folder
// under the local application data, the project and media folders by the
// user's documents; the folders new projects take for prerendered and
// recorded files, when named, by the same two.
#pragma once

#include <windows.h>

struct AppPrefs;

// Keeps `path` when it names an existing folder; otherwise the special folder
// `csidl` (created; under the local application data the program's own
// versioned folder inside it), failing that the local application data
// folder, then the system temp folder.
void Folder_EnsureDefault(wchar_t* path, int size, int csidl);

// The folder new projects start in: the user's documents folder, created.
void Folder_ProjectRoot(wchar_t* path, int size);

// Keeps an existing folder; else the project root, else the program's folder,
// else the system temp folder.
void Folder_EnsureOrFallback(wchar_t* path, int size);

// Brings every stored folder preference of `block` to an existing folder,
// and the projects folder to one that takes a file.
void AppPrefs_ValidateFolders(AppPrefs* block);
