// File.ImportClosedCaptioning: every caption of a caption file becomes a
// command marker of the current project at the main timeline's cursor, in one
// undo step. A file that cannot be read as captions changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/base/qzlist.h"

struct CaptionRecord;
struct QZPROJECT;

// The step the import opens.
constexpr int kUndoOpImportCaptions = 1190;

// Adds the command marker of one caption to `list` (the project's
// command-marker list): at base + the caption's start, named by its plain
// text, with the command of its caption type ("608CC1" to "608CC4", "608T1" to
// "608T4", "608XDS") and its marked-up text as parameter. S_FALSE, with nothing added,
// for a caption that would start before 0 or a type without a command.
HRESULT Captions_AddCommandMarker(const CaptionRecord& caption, int64_t base, tQZLIST* list);

// The command marker's parameter of a caption: the caption markup of its
// byte pairs (CC608_DataToMarkup, short tokens); a caption without usable
// pairs gives its plain text with its rows joined by "[br]".
std::wstring Captions_CommandParameter(const CaptionRecord& caption);

// Reads the caption file (its time codes counted from the project's ruler
// offset, at the project's frame rate) and adds its captions at `base` as one
// undo step. S_OK with `added` set, S_FALSE when the file holds no captions,
// else the reader's failure with the project unchanged.
HRESULT Captions_ImportFile(QZPROJECT* project, const wchar_t* path, int64_t base, int* added);
