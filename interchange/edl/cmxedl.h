// Edit lists of edit controllers and other editors: one numbered edit a line
// (edit number, reel, channels, transition, source in and out, record in and
// out) among title, comment and keyword lines, in four dialects: two read by
// the CMX grammar (OPENTYPE_EDL_REEL, OPENTYPE_EDL_TITLE) and two by the
// edit-controller grammar (OPENTYPE_EDL_KQX, OPENTYPE_EDL_KQX_NARROW). The
// lines become rows, rows that continue each other are joined, audio rows
// get their tracks, and every row becomes an event of the current project,
// all in one undo step. A dissolve carries into the project as the overlap
// it makes between the outgoing and the incoming event; no effect is made.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/edl/edlrow.h"
#include "interchange/edl/timecode.h"

struct QZPROJECT;
struct EdlJobControl;
struct EdlList;

// Longest texts of an edit line (characters, without the terminator).
constexpr size_t kCmxShortText = 29;
constexpr size_t kCmxClipName = 259;
constexpr size_t kCmxNameBuffer = 129;

struct CmxEditLine {
  int32_t sourceMode = 0;
  int32_t recordMode = 0;
  int32_t editNumber = 0;
  std::wstring reel, channel, transition;
  int32_t duration = 0;  // of the transition, in frames
  EdlTimeCode audioRowDelay{}, videoRowDelay{};
  EdlTimeCode sourceIn{}, sourceOut{}, recordIn{}, recordOut{};
  std::wstring effectName;
  std::wstring clipName;
};

struct CmxParseState {
  int dialect = 0;  // the open type, 14 to 17
  std::wstring title;
  std::vector<CmxEditLine> lines;
  // The CMX grammar's frame-code mode and the delays a SPLIT line leaves for the next edit line.
  int32_t frameCodeMode = kTimeCodeModeUnset;
  EdlTimeCode pendingVideoDelay{}, pendingAudioDelay{};
  // The edit-controller grammar's names carried to the edit lines that follow.
  std::wstring effectName, fromClip, toClip;
};

// One upper-case line of the dialect's grammar: false for a parse error.
bool CmxEdl_ParseCmxLine(const std::wstring& line, CmxParseState* state);
bool CmxEdl_ParseControllerLine(const std::wstring& line, CmxParseState* state);

// The rows of the edit lines (times relative to the first line's record in),
// then joined and given their track numbers.
std::vector<EdlRow> CmxEdl_BuildRows(const CmxParseState& state);
void CmxEdl_JoinRows(std::vector<EdlRow>* rows);
void CmxEdl_AssignTracks(std::vector<EdlRow>* rows);

// The whole import of a list of the dialect from its bytes into the project:
// the unlocked events go, the rows are added, one undo step named after the
// file. S_OK, 1 for an empty file, EDL_S_PARSEERROR at a line that does not
// parse (the lines before it are imported), QZ_E_CANCELLED, E_INVALIDARG for
// a dialect of none of the four. A cancelled read leaves the project as it was.
HRESULT CmxEdl_Read(QZPROJECT* project, const char* bytes, size_t size, int dialect, const wchar_t* fileName,
                    EdlJobControl* job);
// The reading alone, touching no project (an import job's worker): the rows
// the lines up to the first that does not parse make. Returns the list's result.
HRESULT CmxEdl_Parse(const char* bytes, size_t size, int dialect, EdlList* list, EdlJobControl* job);
