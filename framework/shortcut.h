// Shell shortcuts (".lnk" files) that stand for the file they point at.
#pragma once

#include <windows.h>

// The target of a shortcut path in `target` (`size` characters): S_OK when
// the path is a shortcut that resolves, S_FALSE with the path copied
// unchanged when it is not a shortcut, a failure (the path copied unchanged)
// when the shortcut cannot be read. Needs COM on the calling thread.
HRESULT QzResolveShortcut(const wchar_t* path, wchar_t* target, int size);
