// A writer plug-in as a const table row and the render class over a row:
// what the file-I/O manager registers. The rows and the class live with the
// writers (kernel/fileio/writers/); the manager sees only this declaration.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzrenderinterfaces.h"

struct QzRenderFormat {
  const GUID* classId;
  const wchar_t* name;        // English, shown to the user
  const wchar_t* extensions;  // ";"-separated with dots, the default first
  DWORD kinds;                // QZRENDER_KIND_*
  DWORD capabilities;         // QZRENDER_CAP_*
  // The class's templates (static, valid for the program's life).
  const QZTEMPLATE* const* (*templates)(int32_t* count);
  // A new writer for the template, one reference.
  HRESULT (*createWriter)(const QZTEMPLATE* format, IQzRenderFile** file);
  // S_OK when the encoder is on this machine; null for always.
  HRESULT (*accessible)();
};

// A render class over the row (which must outlive it), one reference.
HRESULT QzRenderFormat_CreateClass(const QzRenderFormat* format, IQzRenderFileClass** renderClass);
// The built-in writer plug-ins, in the order they are registered.
const QzRenderFormat* const* QzRenderFormat_BuiltIn(int32_t* count);
