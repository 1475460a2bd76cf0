// Which audio editor "Sound Editor" names: the maker's own (which may take a
// region in direct mode) or another program. When the path names no file,
// the editor's registered releases are looked up in the system's class
// registrations and the first whose program exists becomes the path.
#pragma once

#include <windows.h>

struct AppPrefs;

constexpr int kAudioEditorOther = 0;
constexpr int kAudioEditorOwn = 1;
constexpr int kAudioEditorOwnNoDirect = 2;

// Fills the block's audio editor kind and recent-release flag; returns the kind.
int AudioEditor_Detect(AppPrefs* block);
// The kind a path names by its file name alone; `recent` (may be null) tells a recent release.
int AudioEditor_KindOfPath(const wchar_t* path, int* recent);
// The class ids of the editor's registered releases, in the order they are looked up.
const wchar_t* const* AudioEditor_ClassIds(int* count);
