// The caption file formats, one row each: the extension that names them, the
// name the user sees, the reader and the writer (none yet). The import,
// the file dialog's filter and the tests read this one table.
#pragma once

#include <cstddef>

#include "captions/files/captionreader.h"

namespace CCLib {

using CaptionFileWriteFn = HRESULT (*)(const wchar_t* path, const CaptionData* const* records, size_t count);

struct CaptionFormat {
  const wchar_t* extension;  // lower case, with its dot
  const wchar_t* name;
  CaptionFileReadFn read;
  CaptionFileWriteFn write;  // null: not written
};

// The table, in the order the import tries a file's extension.
const CaptionFormat* CaptionFormats(size_t* count);
// The row of a path's extension (the text from its last '.', any case), or
// null.
const CaptionFormat* CaptionFormat_ForPath(const wchar_t* path);

// Reads the caption file at `path` with the reader of its extension:
// E_INVALIDARG for a null path or callback or a name without '.', E_FAIL when
// no format has its extension, the Win32 failure when it cannot be read,
// kCaptionFileTooLarge past kCaptionFileMaxBytes, else the reader's result.
HRESULT CaptionFile_Import(const wchar_t* path, const CaptionReader& reader);
// The same for a file's bytes under the name `path`.
HRESULT CaptionFile_ImportBytes(const wchar_t* path, const CaptionFileBytes& file, const CaptionReader& reader);

}  // namespace CCLib
