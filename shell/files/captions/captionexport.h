// The project's closed captions written out as a caption file, and caption
// files converted from one form to another: SCC, XCC, the exchange files of
// caption markup and caption text (captions/files/exchangefiles.h) and the
// text listing of an SCC file (captions/files/scclisting.h).
//
// Every output is made in a temporary file beside the target and put in its
// place when whole, so that a failed export keeps the file that was there.
// SCC and XCC output is checked for a caption that starts before the previous
// caption of its field is sent (a decoder would show it late); the time code
// of the first such caption comes back to the caller.
#pragma once

#include <windows.h>

#include <string>

struct QZPROJECT;

// The forms in the order of the export dialog's file types (its filter
// index less one).
enum class CaptionExportForm : int { kScc = 0, kXcc, kMarkup, kText, kListing };

// The form of the export dialog's chosen type (1-based filter index); 0 or an
// unknown index: by the name's extension (".xcc" XCC, ".txt" caption markup,
// else SCC).
CaptionExportForm CaptionExport_FormOfType(int typeIndex, const wchar_t* path);

// What an export or conversion reports beside its result.
struct CaptionExportResult {
  int captions = 0;          // caption records written to the SCC or XCC form
  std::wstring overlapAt;    // time code of the first caption sent too early, or empty
};

// Writes the caption command markers of `project` ("608CC1" to "608CC4") to
// `path` in `form`, each caption one SCC line at the time its first pair is
// sent (the ruler offset added, as the import takes it away), at the
// project's frame rate; the exchange files count 29.97 frames a second.
// S_FALSE and no file when the project holds no caption; QZ_E_NOPROJECT,
// E_POINTER; the encoder's or the writer's failure with the old file kept.
HRESULT Captions_ExportProject(QZPROJECT* project, const wchar_t* path, CaptionExportForm form,
                               CaptionExportResult* result);

// Converts the caption file `source` (SCC or XCC, or an exchange file by its
// header line) to `path` in `form`: an exchange file through an SCC or XCC
// file of its captions; an SCC file as XCC with the CEA-708 caption derived
// from each of its captions, an XCC file as SCC with its CEA-608 lines.
// E_INVALIDARG for an SCC or XCC file asked for in its own form, one without
// CEA-608 captions, and a source that cannot be read; the conversion's
// failure with the old file kept.
HRESULT Captions_ConvertFile(const wchar_t* source, const wchar_t* path, CaptionExportForm form,
                             CaptionExportResult* result);
