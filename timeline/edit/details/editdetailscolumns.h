// The Edit Details column catalogue: the 79 column kinds (saved layouts
// store their numbers), each with its header text and its field: how a row's
// value shows as text, how a typed text is read back, and how two rows
// compare for sorting.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/appprefs.h"
#include "timeline/rulers/markerbarcommands.h"  // kCommandTextCapacity

struct QZPROJECT;
struct QZEVENT;
struct _qzmarker;

// View kinds (stored in the preferences, so the numbers are fixed).
enum EditDetailsView : int32_t {
  kDetailsViewNone = 0,
  kDetailsViewEvents = 1,
  kDetailsViewSelectedEvents = 2,
  kDetailsViewMarkers = 3,
  kDetailsViewRegions = 4,
  kDetailsViewCommands = 5,
  kDetailsViewKeyframes = 6,
  kDetailsViewCdTracks = 7,
  kDetailsViewCount = 8,
};
inline bool EditDetails_IsEventView(int view) {
  return view == kDetailsViewEvents || view == kDetailsViewSelectedEvents;
}
inline bool EditDetails_IsMarkerView(int view) { return view >= kDetailsViewMarkers && view <= kDetailsViewCdTracks; }

// Column kinds offered by the views; the other numbers up to 78 belong to none.
enum EditDetailsColumnKind : int {
  kColNone = 0,
  kColTrack = 1,
  kColStart = 4,
  kColEnd = 5,
  kColLength = 6,
  kColTimecodeIn = 7,
  kColTimecodeOut = 8,
  kColMute = 10,
  kColLock = 12,
  kColSelect = 13,
  kColLoop = 16,
  kColNormalize = 17,
  kColSnapOffset = 18,
  kColTakeCount = 26,
  kColFilePath = 28,
  kColActiveTakeName = 29,
  kColTakeStart = 30,
  kColTapeName = 33,
  kColPosition = 56,
  kColRegionStart = 57,
  kColMarkerEnd = 58,
  kColMarkerLength = 59,
  kColName = 61,
  kColCommand = 62,
  kColParameter = 63,
  kColComment = 64,
  kColCdTrack = 73,
  kColCdIndex = 74,
  kColCdName = 75,
  kColCdProtect = 76,
  kColCdEmphasis = 77,
  kColIsrc = 78,
  kColumnKindCount = 79,
};

// Bits of a CD entry's data word.
constexpr uint32_t kCdDataNoProtection = 0x2;
constexpr uint32_t kCdDataEmphasis = 0x4;
constexpr size_t kCommandPartCapacity = 4000;

// The time formats every text of one window uses: positions with the
// format's offset, durations without it.
struct EditDetailsFieldContext {
  QZPROJECT* project;
  int view;
  QZTIMESETTINGS position;
  QZTIMESETTINGS duration;
};
// The program's time format, or for the CD view time and frames at 75 frames
// per second counted from the first CD track's pregap.
EditDetailsFieldContext EditDetails_MakeFieldContext(QZPROJECT* project, int view);

// The header text of a kind ("!Bogus!" above 78, empty for kinds of no view).
const wchar_t* EditDetails_ColumnHeader(int kind);
bool EditDetails_IsCheckColumn(int kind);
// Kinds whose catalogue type marks them as never edited.
bool EditDetails_IsReadOnlyColumn(int kind);
bool EditDetails_IsTimeColumn(int kind);
// True for positions (parsed with the offset), false for durations.
bool EditDetails_IsPositionColumn(int kind);

// The cell text of a row (a QZEVENT in the event views, a _qzmarker in the others).
void EditDetails_FieldText(const EditDetailsFieldContext& context, int kind, const void* row, wchar_t* out,
                           size_t capacity);
// "T" or "F" of a check column; false when the row shows no check box there.
bool EditDetails_CheckValue(const EditDetailsFieldContext& context, int kind, const void* row, bool* checked);

// Reads a time text of a time column: S_OK with the time, E_INVALIDARG for a
// text the format does not read or that leaves more than blanks behind, or a
// time outside 0 .. 2^62.
HRESULT EditDetails_ParseTime(const EditDetailsFieldContext& context, int kind, const wchar_t* text, int64_t* time);

// Sorting: whether a kind has a comparison, and the comparison of two rows.
bool EditDetails_HasComparison(int kind);
int EditDetails_CompareField(const EditDetailsFieldContext& context, int kind, const void* a, const void* b);
// Track, then start, then the longer event first.
int EditDetails_CompareTrackStartLength(const QZEVENT* a, const QZEVENT* b);
// Marker numbers, 0 after all others.
int EditDetails_CompareMarkerNumbers(const _qzmarker* a, const _qzmarker* b);

// A marker's CD data block, or null.
struct QZCDTRACKEXTRA* EditDetails_CdData(const _qzmarker* marker);
bool EditDetails_IsCdIndexPoint(const _qzmarker* marker);
// CD track and index numbers of an entry of the project's CD list (-1: invalid).
int EditDetails_CdTrackNumber(const QZPROJECT* project, const _qzmarker* marker);
int EditDetails_CdIndexNumber(const QZPROJECT* project, const _qzmarker* marker);
// The ISRC as shown ("CC-XXX-YY-NNNNN") and read back (12 letters and digits,
// dashes and blanks ignored; empty clears it). False for a text that is no ISRC.
void EditDetails_FormatIsrc(const wchar_t* isrc, wchar_t* out, size_t capacity);
bool EditDetails_ParseIsrc(const wchar_t* text, wchar_t* isrc, size_t capacity);
// Command markers whose comment is caption text.
bool EditDetails_IsCaptionCommand(const wchar_t* command);
// The caption channel (0-3 for CC1-CC4) of a caption command, -1 otherwise.
int EditDetails_CaptionChannel(const wchar_t* command);
// A caption comment sent through the caption codec: `plain` the text the
// caption shows, `comment` what the comment cell keeps (the pop-on markup of
// that text, the typed text when it is a caption command token, empty when
// nothing of it can be sent). An empty text stays empty.
void EditDetails_CaptionRoundTrip(const wchar_t* text, int channel, std::wstring* plain, std::wstring* comment);
