// The file types of the open dialogs, made from the file readers the program
// has: the project and interchange types the program opens itself, one
// combined type of everything it opens, all files, and each reader's own
// type ("Wave (Microsoft) (*.wav;*.bwf)"). The shell's dialogs show them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct IQzFileIOMgrForApp;

// What the dialog asks for.
enum : uint32_t {
  OPENFILTER_NO_CD_AUDIO = 0x2,       // no CD track type
  OPENFILTER_MEDIA_ONLY = 0x4,        // no project or interchange types; the combined type is all media files
  OPENFILTER_PROJECTS_ONLY = 0x10,    // the combined type is all project files, no reader types
  OPENFILTER_NO_ALL_FILES = 0x20,     // no "*.*" type
};

// One reader as the types are made from it.
struct OpenFilterReader {
  std::wstring name;        // "Wave (Microsoft)"
  std::wstring extensions;  // ";"-separated with their dots (".wav;.bwf")
  GUID classId{};
};

struct OpenFilterType {
  std::wstring name;      // as the dialog lists it, its patterns in brackets
  std::wstring patterns;  // ";"-separated ("*.wav;*.bwf")
  int reader = -1;        // the index of its reader, -1 for the program's own types
};

struct OpenFilter {
  std::vector<OpenFilterType> types;
  int suggestedIndex = 1;  // 1-based: the combined type
};

// The readers the file-I/O manager has, in its order (empty without one).
std::vector<OpenFilterReader> OpenFilter_Readers(IQzFileIOMgrForApp* manager);

// The types for the dialog's flags: all files first (unless left out), then
// the combined type (suggested), the program's own types, the CD track type,
// then one type per reader that names an extension. Names come from the
// program's strings.
OpenFilter OpenFilter_Build(const std::vector<OpenFilterReader>& readers, uint32_t flags);

// The dialog's filter: name and patterns of every type, each ending in a
// zero, and a closing zero.
std::wstring OpenFilter_Text(const OpenFilter& filter);

// The 1-based index of the first type of the dialog's filter (`text`, as
// OpenFilter_Text makes it) one of whose patterns has the extension ("tav"
// or ".tav", any case) after its '.': with `wholeRemainder` the rest of the
// pattern list from there must equal it. 0 when none has it.
int OpenFilter_FindIndex(const wchar_t* extension, const std::wstring& text, bool wholeRemainder);
