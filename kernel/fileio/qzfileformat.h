// A file-format plug-in as a const table row, and the file class over a row.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzfileiomgr.h"

struct QzFileFormat {
  const GUID* classId;
  const wchar_t* name;        // English, shown to the user
  const wchar_t* extensions;  // ";"-separated with dots
  // QZPROBE_* for a file that begins with `head` (`bytes` of it) of `fileSize` bytes.
  int32_t (*probe)(const BYTE* head, uint32_t bytes, int64_t fileSize);
  // A new closed reader with one reference.
  HRESULT (*createReader)(IQzReadFile** reader);
  // S_OK when the plug-in can be used; null for always.
  HRESULT (*accessible)();
};

// A file class over the row (which must outlive it), one reference.
HRESULT QzFileFormat_CreateClass(const QzFileFormat* format, IQzReadFileClass** fileClass);

// The built-in plug-ins, in the order they are registered.
const QzFileFormat* const* QzFileFormat_BuiltIn(int32_t* count);

// Whether the path ends in one of the ";"-separated extensions (case-insensitive).
bool QzFileFormat_HasExtension(const wchar_t* path, const wchar_t* extensions);
