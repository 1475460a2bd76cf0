/*
 * Holds the starting text of a new script for JScript and VBScript, and hands out text and marker
 * separately by language code. Both are static strings, so callers do not free them. The two
 * switches must cover the same languages.
 */
#include "scripting/editor/scripttemplates.h"

#include "scripting/host.h"

namespace {

constexpr wchar_t kJScriptTemplate[] =
    L"// A Tavro script, run by the JScript engine. Tavro is the program, Tavro.Project\r\n"
    L"// the open project; all a run changes is one undo step, named for the script.\r\n"
    L"var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, S = 10000000;  // S: one second\r\n"
    L"\r\n"
    L"// Prints into the editor's output pane.\r\n"
    L"function DPF(text) { Tavro.WriteOutput(text); }\r\n"
    L"\r\n"
    L"/*begin here*/\r\n"
    L"\r\n";
// Must stay the same, character for character, as the marker line in the template above, and occur
// there once, or a search for it misses or selects the wrong place.
constexpr wchar_t kJScriptMarker[] = L"/*begin here*/";

constexpr wchar_t kVBScriptTemplate[] =
    L"' A Tavro script, run by the VBScript engine. Tavro is the program, Tavro.Project\r\n"
    L"' the open project; all a run changes is one undo step, named for the script.\r\n"
    L"Dim P, T, E, S\r\n"
    L"Set P = Tavro.Project\r\n"
    L"Set T = Tavro.Track\r\n"
    L"Set E = Tavro.Event\r\n"
    L"S = 10000000 ' one second\r\n"
    L"\r\n"
    L"' Prints into the editor's output pane.\r\n"
    L"Sub DPF(text)\r\n"
    L"  Tavro.WriteOutput text\r\n"
    L"End Sub\r\n"
    L"\r\n"
    L"'begin here\r\n"
    L"\r\n";
// The leading apostrophe makes it a VBScript comment, so a script that still holds the marker
// runs.
constexpr wchar_t kVBScriptMarker[] = L"'begin here";

}  // namespace

const wchar_t* ScriptTemplate_Text(int language) {
  switch (language) {
    case kScriptLanguageJScript: return kJScriptTemplate;
    case kScriptLanguageVBScript: return kVBScriptTemplate;
    default: return nullptr;
  }
}

const wchar_t* ScriptTemplate_Marker(int language) {
  switch (language) {
    case kScriptLanguageJScript: return kJScriptMarker;
    case kScriptLanguageVBScript: return kVBScriptMarker;
    default: return nullptr;
  }
}
