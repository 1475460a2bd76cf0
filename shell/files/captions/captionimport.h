// File.ImportClosedCaptioning: every caption of a caption file becomes a
// command marker of the current project at the main timeline's cursor, in one
// undo step. A file that cannot be read as captions changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

namespace CCLib {
struct CaptionData;
}
struct QZPROJECT;

// The step the import opens.
constexpr int kUndoOpImportCaptions = 1190;

// Adds the command marker of one CEA-608 caption record to `list` (the
// project's command-marker list): at base + the time the caption shows
// (CC608_DataToMarkup's time), named by its plain text (rows on lines of
// their own), with the command of its channel ("608CC1" to "608CC4", "608T1"
// to "608T4", "608XDS") and its caption markup (short tokens) as parameter.
// S_FALSE, with nothing added, for a caption that would show before 0, a
// channel without a command or pairs that give no markup.
HRESULT Captions_AddCommandMarker(const CCLib::CaptionData& record, int64_t base, tQZLIST* list);

// Reads the caption file with the reader of its extension (the table of
// captions/files/captionformats.h; its time codes counted from the project's
// ruler offset, at the project's frame rate) and adds its captions at `base` as one
// undo step. S_OK with `added` set, S_FALSE when the file holds no captions,
// else the reader's failure with the project unchanged.
HRESULT Captions_ImportFile(QZPROJECT* project, const wchar_t* path, int64_t base, int* added);
