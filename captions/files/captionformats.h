// The caption file formats, one row each: the extension that names them, the
// test of a file's bytes that tells it from the other formats of that
// extension, the name the user sees, the reader, the form the caption file
// writer writes (captionfilewriter.h) and whether the program keeps such a
// file beside media as its caption side file. The import, the file dialog's
// filter, the side files, the media copy and the tests read this one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "captions/files/captionreader.h"
#include "kernel/audio/qzsidefiles.h"

namespace CCLib {

enum class CaptionFileForm { kNotWritten, kScc, kXcc };

struct CaptionFormat {
  const wchar_t* extension;  // lower case, with its dot
  // Whether a file of the extension is of this row; null: any file (the last
  // row of an extension).
  bool (*holds)(const CaptionFileBytes& file);
  const wchar_t* name;
  CaptionFileReadFn read;
  CaptionFileForm written;
  bool sideFile;  // "<media>" + extension beside a media file holds its captions
};

// The table. Side-file rows come in the order opening media looks for them.
const CaptionFormat* CaptionFormats(size_t* count);
// The first row of a path's extension (the text from its last '.', any
// case), or null.
const CaptionFormat* CaptionFormat_ForPath(const wchar_t* path);
// The row of a path's extension whose test the file's bytes pass, or null.
const CaptionFormat* CaptionFormat_ForFile(const wchar_t* path, const CaptionFileBytes& file);
// The extensions of the table, each once, in the table's order.
std::vector<std::wstring> CaptionFormats_Extensions();

// The extensions of the side-file rows, in the table's order.
std::vector<std::wstring> CaptionFormats_SideFileSuffixes();
// The same as the kernel's caption side-file suffixes (kernel/audio/qzsidefiles.h).
IQzCaptionSideSuffixes* CaptionFormats_SideFileSuffixService();
// The extension of the side files the program writes (the side-file row
// written in SCC form): "<media>" + it beside media or a render's output.
const wchar_t* CaptionFormats_WrittenSideFileSuffix();

// Reads the caption file at `path` with the reader of its extension:
// E_INVALIDARG for a null path or callback or a name without '.', E_FAIL when
// no format has its extension, the Win32 failure when it cannot be read,
// kCaptionFileTooLarge past kCaptionFileMaxBytes, else the reader's result.
HRESULT CaptionFile_Import(const wchar_t* path, const CaptionReader& reader);
// The whole file at `path`: the Win32 failure when it cannot be read,
// kCaptionFileTooLarge past kCaptionFileMaxBytes.
HRESULT CaptionFile_ReadBytes(const wchar_t* path, std::vector<uint8_t>* bytes);
// Writes `size` bytes as the whole file at `path`, taking the place of one
// there only once written whole: E_INVALIDARG when it cannot be created, the
// Win32 failure of a write, after which the file that was there is as it was.
HRESULT CaptionFile_WriteWhole(const wchar_t* path, const void* data, size_t size);
// The same for a file's bytes under the name `path`.
HRESULT CaptionFile_ImportBytes(const wchar_t* path, const CaptionFileBytes& file, const CaptionReader& reader);

}  // namespace CCLib
