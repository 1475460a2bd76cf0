/*
 * Turns one grid row, an event or a marker, into the text, check state or sort order of a column
 * kind, and reads typed times and ISRCs back. The view in the field context decides whether the
 * untyped row pointer is read as a QZEVENT or a _qzmarker, so the two must match. Time columns
 * draw on TimeValue and check columns on EditDetails_CheckValue, both for showing and for sorting;
 * the other kinds are handled in the switches of EditDetails_FieldText. CD track and index numbers
 * are not stored but counted from the order of the project's CD list at each call. Nothing here
 * changes the project.
 */
#include "timeline/edit/details/editdetailscolumns.h"

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "captions/cc608/cc608codec.h"
#include "captions/tables/texthelpers.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/commandmarker.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

// Highest time accepted from typed text. The difference of two times in 0 .. 2^62 cannot overflow
// an int64_t.
constexpr int64_t kLargestTime = int64_t{1} << 62;
// Paths and tape names compare up to this many characters; the buffers are one longer for the
// terminator.
constexpr size_t kCompareChars = 260;

// One catalogue entry. Lookup goes by `kind`, so the order of the table is free and gaps in the
// numbering need no entry.
struct ColumnDef {
  int kind;
  const wchar_t* header;
  // Rules out the whole column. A column with false here can still refuse single cells, see
  // EditDetails_CanEditCell.
  bool readOnly;
};

// The kinds offered by the views; every other kind has an empty header.
constexpr ColumnDef kColumns[] = {
    {kColTrack, L"Track", false},
    {kColStart, L"Start", false},
    {kColEnd, L"End", false},
    {kColLength, L"Length", false},
    {kColTimecodeIn, L"Timecode In", true},
    {kColTimecodeOut, L"Timecode Out", true},
    {kColMute, L"Mute", false},
    {kColLock, L"Lock", false},
    {kColSelect, L"Select", false},
    {kColLoop, L"Loop", false},
    {kColNormalize, L"Normalize", false},
    {kColSnapOffset, L"Snap Offset", false},
    {kColTakeCount, L"Number of Takes", true},
    {kColFilePath, L"File Path", false},
    {kColActiveTakeName, L"Active Take Name", false},
    {kColTakeStart, L"Take Start", false},
    {kColTapeName, L"Tape Name", false},
    {kColPosition, L"Position", false},
    {kColRegionStart, L"Start", false},
    {kColMarkerEnd, L"End", false},
    {kColMarkerLength, L"Length", false},
    {kColName, L"Name", false},
    {kColCommand, L"Command", false},
    {kColParameter, L"Parameter", false},
    {kColComment, L"Comment", false},
    {kColCdTrack, L"Track", true},
    {kColCdIndex, L"Index", true},
    {kColCdName, L"Name", false},
    {kColCdProtect, L"Prot", false},
    {kColCdEmphasis, L"Emph", false},
    {kColIsrc, L"ISRC", false},
};

// Null for a number without an entry, such as 11; the header is then empty and the column counts
// as read-only.
const ColumnDef* Find(int kind) {
  for (const ColumnDef& c : kColumns) {
    if (c.kind == kind) return &c;
  }
  return nullptr;
}

// The cast checks nothing, so the tag is compared before the row is used as an event; a null or
// differently tagged row gives null.
const QZEVENT* EventOf(const void* row) {
  const auto* e = static_cast<const QZEVENT*>(row);
  return e && e->tag == QZEVENT_TAG ? e : nullptr;
}
// Has no tag test as EventOf has: the caller's view is what vouches for the type.
const _qzmarker* MarkerOf(const void* row) { return static_cast<const _qzmarker*>(row); }

// Null when there is no event or no active take; ActiveMedia continues the chain, so callers test
// one pointer.
const QZTAKE* ActiveTake(const QZEVENT* e) { return e ? e->activeTake : nullptr; }
const QZMEDIA* ActiveMedia(const QZEVENT* e) {
  const QZTAKE* t = ActiveTake(e);
  return t ? t->media : nullptr;
}

// Media timecode start plus take offset: start 1000 and offset 50 give 1050, and with an event
// length of 200 Timecode Out is 1250. Without media the offset counts alone; without a take the
// result is 0, so the cell shows time zero, not a blank.
int64_t TimecodeIn(const QZEVENT* e) {
  const QZTAKE* t = ActiveTake(e);
  if (!t) return 0;
  return (t->media ? t->media->timeCodeStart : 0) + t->offset;
}

bool EditDetailsColumnsIsRegion(const _qzmarker* m) { return (m->flags & QZMARKER_F_REGION) != 0; }

// wcsncpy writes no terminator when the text fills the buffer, hence the explicit zero. Capacity 0
// must leave first, as capacity - 1 would wrap around. A null text prints as empty.
void Print(wchar_t* out, size_t capacity, const wchar_t* text) {
  if (!capacity) return;
  wcsncpy(out, text ? text : L"", capacity - 1);
  out[capacity - 1] = 0;
}

void PrintNumber(wchar_t* out, size_t capacity, long long value) {
  if (capacity) swprintf(out, capacity, L"%lld", value);
}

// A failed conversion leaves an empty text, whatever was written to the buffer before.
void PrintTime(const QZTIMESETTINGS& format, int64_t time, wchar_t* out, size_t capacity) {
  if (!QzNanoTimeToText(&format, time, out, capacity) && capacity) out[0] = 0;
}

// The value a time column shows; false when the row shows none.
bool TimeValue(const EditDetailsFieldContext& context, int kind, const void* row, int64_t* value) {
  // Kinds of the other row type end in the default cases and give no value, so such a cell stays
  // blank.
  if (EditDetails_IsEventView(context.view)) {
    const QZEVENT* e = EventOf(row);
    if (!e) return false;
    switch (kind) {
      case kColStart: *value = e->start; return true;
      case kColEnd: *value = e->start + e->length; return true;
      case kColLength: *value = e->length; return true;
      case kColTimecodeIn: *value = TimecodeIn(e); return true;
      case kColTimecodeOut: *value = TimecodeIn(e) + e->length; return true;
      case kColSnapOffset: *value = e->snapOffset; return true;
      // The one event time that needs a take: without one the cell is blank.
      case kColTakeStart:
        if (!ActiveTake(e)) return false;
        *value = ActiveTake(e)->offset;
        return true;
      default: return false;
    }
  }
  const _qzmarker* m = MarkerOf(row);
  if (!m) return false;
  // Index points of the CD list mark a position, so End and Length have no value there.
  const bool indexPoint = context.view == kDetailsViewCdTracks && EditDetails_IsCdIndexPoint(m);
  switch (kind) {
    case kColPosition:
    case kColRegionStart: *value = m->position; return true;
    case kColMarkerEnd:
      if (indexPoint) return false;
      *value = m->position + m->length;
      return true;
    case kColMarkerLength:
      if (indexPoint) return false;
      *value = m->length;
      return true;
    default: return false;
  }
}

// Command and parameter are stored joined in the marker's `comment` field; a null marker splits a
// null text.
void SplitCommand(const _qzmarker* m, wchar_t* command, size_t commandSize, wchar_t* parameter, size_t parameterSize) {
  CommandMarker_SplitText(command, commandSize, parameter, parameterSize, m ? m->comment : nullptr);
}

// A take without a name is shown by its place, counted from 1: active index 0 gives "<Untitled
// Take 1>".
void TakeName(const QZEVENT* e, wchar_t* out, size_t capacity) {
  const QZTAKE* t = ActiveTake(e);
  if (!t) return Print(out, capacity, L"");
  if (t->name && t->name[0]) return Print(out, capacity, t->name);
  if (capacity) swprintf(out, capacity, L"<Untitled Take %d>", Event_GetActiveTakeIndex(e) + 1);
}

void MediaPath(const QZEVENT* e, wchar_t* out, size_t capacity) {
  const QZMEDIA* media = ActiveMedia(e);
  if (!media || !capacity) return Print(out, capacity, L"");
  media->GetName(out, static_cast<int>(capacity), kMediaNameFull);
}

// Reduces a 64-bit difference to its sign. A plain cast to int would turn a difference of 2^32
// into 0 and call the rows equal.
int Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

EditDetailsFieldContext EditDetails_MakeFieldContext(QZPROJECT* project, int view) {
  EditDetailsFieldContext c{};
  c.project = project;
  c.view = view;
  c.position = g_appPrefs.defaultTime;
  // In this time format positions carry no ruler offset.
  if (c.position.timeFormat == kTimeFormatCdTime) c.position.rulerOffset = 0;
  // The CD view replaces format, rate and offset, whatever the preferences say.
  if (view == kDetailsViewCdTracks) {
    c.position.timeFormat = kTimeFormatTimeAndFrames;
    c.position.frameRate = kCdFramesPerSecond;
    c.position.rulerOffset = Project_GetFirstCDTrackPregapStart(project);
  }
  // Copied after the CD adjustments so that durations get the same format and rate; then the
  // offset alone is dropped.
  c.duration = c.position;
  c.duration.rulerOffset = 0;
  return c;
}

// Numbers outside the range, such as -1 or 79, give the bogus text; a gap inside it, such as 11,
// gives an empty header.
const wchar_t* EditDetails_ColumnHeader(int kind) {
  if (kind < 0 || kind >= kColumnKindCount) return L"!Bogus!";
  const ColumnDef* c = Find(kind);
  return c ? c->header : L"";
}

// The range also spans the unused numbers 11, 14 and 15; EditDetails_CheckValue finds no box for
// those.
bool EditDetails_IsCheckColumn(int kind) {
  return (kind >= kColMute && kind <= kColNormalize) || kind == kColCdProtect || kind == kColCdEmphasis;
}

// A kind without a catalogue entry counts as read-only, so an unknown number cannot be edited.
bool EditDetails_IsReadOnlyColumn(int kind) {
  const ColumnDef* c = Find(kind);
  return !c || c->readOnly;
}

// Gates both showing and parsing. A new time kind needs a case here and in TimeValue, and one in
// EditDetails_IsPositionColumn if it is a position.
bool EditDetails_IsTimeColumn(int kind) {
  switch (kind) {
    case kColStart: case kColEnd: case kColLength: case kColTimecodeIn: case kColTimecodeOut:
    case kColSnapOffset: case kColTakeStart: case kColPosition: case kColRegionStart: case kColMarkerEnd:
    case kColMarkerLength:
      return true;
    default: return false;
  }
}

// Timecodes, snap offset and take start are time columns but not positions, so the ruler offset
// does not shift them.
bool EditDetails_IsPositionColumn(int kind) {
  return kind == kColStart || kind == kColEnd || kind == kColPosition || kind == kColRegionStart ||
         kind == kColMarkerEnd;
}

void EditDetails_FieldText(const EditDetailsFieldContext& context, int kind, const void* row, wchar_t* out,
                           size_t capacity) {
  if (!capacity) return;
  // Emptied before anything else, so each early return below leaves a blank cell.
  out[0] = 0;
  if (!row) return;
  if (EditDetails_IsTimeColumn(kind)) {
    int64_t value = 0;
    if (TimeValue(context, kind, row, &value)) {
      // EditDetails_ParseTime chooses the format by the same test, so a shown text reads back with
      // the same offset.
      PrintTime(EditDetails_IsPositionColumn(kind) ? context.position : context.duration, value, out, capacity);
    }
    return;
  }
  bool checked = false;
  if (EditDetails_IsCheckColumn(kind)) {
    if (EditDetails_CheckValue(context, kind, row, &checked)) Print(out, capacity, checked ? L"T" : L"F");
    return;
  }
  if (EditDetails_IsEventView(context.view)) {
    const QZEVENT* e = EventOf(row);
    if (!e) return;
    switch (kind) {
      // Shows the display number, whereas sorting by this column uses the track's list index.
      case kColTrack: PrintNumber(out, capacity, e->track ? e->track->displayNumber : 0); return;
      case kColTakeCount: PrintNumber(out, capacity, Event_GetTakeCount(e)); return;
      case kColFilePath: MediaPath(e, out, capacity); return;
      case kColActiveTakeName: TakeName(e, out, capacity); return;
      case kColTapeName: {
        const QZMEDIA* media = ActiveMedia(e);
        // Caps the tape name at 258 characters plus the terminator, even in a larger buffer.
        Print(out, capacity < 259 ? capacity : 259, media ? media->tapeName : nullptr);
        return;
      }
      default: return;
    }
  }
  const _qzmarker* m = MarkerOf(row);
  switch (kind) {
    case kColName:
    case kColCdName:
    // The Comment column shows the marker's `name`; its `comment` field holds the command text.
    case kColComment: Print(out, capacity, m->name); return;
    // Only the command half is wanted, so the parameter half gets size 0.
    case kColCommand: SplitCommand(m, out, capacity, out, 0); return;
    case kColParameter: {
      // Scratch space for the command half, which the split produces along with the wanted
      // parameter.
      wchar_t command[kCommandPartCapacity];
      SplitCommand(m, command, kCommandPartCapacity, out, capacity);
      return;
    }
    case kColCdTrack: {
      const int n = EditDetails_CdTrackNumber(context.project, m);
      if (n < 0) Print(out, capacity, L"Invalid Track");
      else PrintNumber(out, capacity, n);
      return;
    }
    case kColCdIndex: {
      const int n = EditDetails_CdIndexNumber(context.project, m);
      if (n < 0) Print(out, capacity, L"Invalid Index");
      else if (n > 0) PrintNumber(out, capacity, n);
      return;
    }
    case kColIsrc: {
      const QZCDTRACKEXTRA* cd = EditDetails_CdData(m);
      // The ISRC belongs to a track, so index points stay blank.
      if (cd && !EditDetails_IsCdIndexPoint(m)) EditDetails_FormatIsrc(cd->isrc, out, capacity);
      return;
    }
    default: return;
  }
}

// The result says whether the cell has a box; `*checked` is left untouched when it has none.
bool EditDetails_CheckValue(const EditDetailsFieldContext& context, int kind, const void* row, bool* checked) {
  if (!row) return false;
  if (EditDetails_IsEventView(context.view)) {
    const QZEVENT* e = EventOf(row);
    if (!e) return false;
    uint32_t bit = 0;
    switch (kind) {
      case kColMute: bit = QZEVENT_F_MUTE; break;
      case kColLock: bit = QZEVENT_F_LOCKED; break;
      case kColSelect: bit = QZEVENT_F_SELECTED; break;
      case kColLoop: bit = QZEVENT_F_LOOP; break;
      case kColNormalize: bit = QZEVENT_F_NORMALIZE; break;
      default: return false;
    }
    *checked = (e->flags & bit) != 0;
    return true;
  }
  const _qzmarker* m = MarkerOf(row);
  if (context.view != kDetailsViewCdTracks || EditDetails_IsCdIndexPoint(m)) return false;
  const QZCDTRACKEXTRA* cd = EditDetails_CdData(m);
  // The stored bit means no protection, so the box shows its inverse: flags 0x2 gives an unticked
  // Prot, flags 0x4 a ticked Prot and a ticked Emph. A track without CD data counts as protected
  // and without emphasis.
  if (kind == kColCdProtect) {
    *checked = !cd || !(cd->flags & kCdDataNoProtection);
    return true;
  }
  if (kind == kColCdEmphasis) {
    *checked = cd && (cd->flags & kCdDataEmphasis);
    return true;
  }
  return false;
}

HRESULT EditDetails_ParseTime(const EditDetailsFieldContext& context, int kind, const wchar_t* text, int64_t* time) {
  if (!text || !time || !EditDetails_IsTimeColumn(kind)) return E_INVALIDARG;
  const QZTIMESETTINGS& format = EditDetails_IsPositionColumn(kind) ? context.position : context.duration;
  int64_t value = 0;
  if (FAILED(QzTextToNanoTime(&format, text, &value))) return E_INVALIDARG;
  // `*time` is written after this test, so a refused text leaves the caller's value alone.
  if (value < 0 || value > kLargestTime) return E_INVALIDARG;
  *time = value;
  return S_OK;
}

// Must agree with the branches of EditDetails_CompareField when a kind is added.
bool EditDetails_HasComparison(int kind) {
  if (EditDetails_IsTimeColumn(kind) || EditDetails_IsCheckColumn(kind)) return true;
  switch (kind) {
    case kColTrack: case kColTakeCount: case kColFilePath: case kColActiveTakeName: case kColTapeName:
    case kColName: case kColCommand: case kColParameter: case kColComment: case kColCdTrack: case kColCdIndex:
    case kColCdName: case kColIsrc:
      return true;
    default: return false;
  }
}

// Events without a track count as list index 0. With equal track and start, lengths 50 and 30 sort
// as 50, 30.
int EditDetails_CompareTrackStartLength(const QZEVENT* a, const QZEVENT* b) {
  const int ta = a->track ? a->track->listIndex : 0, tb = b->track ? b->track->listIndex : 0;
  if (ta != tb) return ta < tb ? -1 : 1;
  if (a->start != b->start) return a->start < b->start ? -1 : 1;
  if (a->length != b->length) return a->length > b->length ? -1 : 1;
  return 0;
}

// Number 0 is treated as UINT32_MAX, so 3, 0, 1 sort as 1, 3, 0.
int EditDetails_CompareMarkerNumbers(const _qzmarker* a, const _qzmarker* b) {
  const uint32_t na = a->number ? a->number : UINT32_MAX, nb = b->number ? b->number : UINT32_MAX;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

int EditDetails_CompareField(const EditDetailsFieldContext& context, int kind, const void* a, const void* b) {
  if (EditDetails_IsTimeColumn(kind)) {
    int64_t va = 0, vb = 0;
    const bool ha = TimeValue(context, kind, a, &va), hb = TimeValue(context, kind, b, &vb);
    // Rows without a value come before rows with one.
    if (ha != hb) return ha ? 1 : -1;
    return Sign(va - vb);
  }
  if (EditDetails_IsCheckColumn(kind)) {
    bool ca = false, cb = false;
    const bool ha = EditDetails_CheckValue(context, kind, a, &ca), hb = EditDetails_CheckValue(context, kind, b, &cb);
    // Ranks are ticked 0, unticked 1, no box 2, so the difference gives the order.
    const int ra = ha ? (ca ? 0 : 1) : 2, rb = hb ? (cb ? 0 : 1) : 2;  // "T" first
    return ra - rb;
  }
  if (EditDetails_IsEventView(context.view)) {
    const QZEVENT* ea = EventOf(a);
    const QZEVENT* eb = EventOf(b);
    if (!ea || !eb) return 0;
    switch (kind) {
      // Ties on the track are broken by start and length, which keeps a track's events in timeline
      // order.
      case kColTrack: return EditDetails_CompareTrackStartLength(ea, eb);
      case kColTakeCount: return Event_GetTakeCount(ea) - Event_GetTakeCount(eb);
      case kColFilePath:
      case kColActiveTakeName:
      case kColTapeName: {
        const bool ha = kind == kColActiveTakeName ? ActiveTake(ea) != nullptr : ActiveMedia(ea) != nullptr;
        const bool hb = kind == kColActiveTakeName ? ActiveTake(eb) != nullptr : ActiveMedia(eb) != nullptr;
        // Rows without a take or media come first. Tape names skip this: missing media prints as
        // empty text and so ties with media that has no tape name.
        if (ha != hb && kind != kColTapeName) return ha ? 1 : -1;
        wchar_t ta[kCompareChars + 1], tb[kCompareChars + 1];
        EditDetails_FieldText(context, kind, a, ta, kCompareChars + 1);
        EditDetails_FieldText(context, kind, b, tb, kCompareChars + 1);
        // Take names compare by the user's locale, paths and tape names by character value.
        return kind == kColActiveTakeName ? lstrcmpW(ta, tb) : wcsncmp(ta, tb, kCompareChars);
      }
      default: return 0;
    }
  }
  if (kind == kColCdTrack || kind == kColCdIndex) {
    const auto number = kind == kColCdTrack ? EditDetails_CdTrackNumber : EditDetails_CdIndexNumber;
    // An invalid entry counts as -1 and so sorts before the numbered ones.
    return number(context.project, MarkerOf(a)) - number(context.project, MarkerOf(b));
  }
  if (kind == kColIsrc) {
    const QZCDTRACKEXTRA* ca = EditDetails_CdData(MarkerOf(a));
    const QZCDTRACKEXTRA* cb = EditDetails_CdData(MarkerOf(b));
    return lstrcmpW(ca ? ca->isrc : L"", cb ? cb->isrc : L"");
  }
  // Held on the heap because the two buffers are 4000 characters each. The strings keep that full
  // size, so they are compared through c_str(), which stops at the terminator.
  std::wstring ta(kCommandPartCapacity, L'\0'), tb(kCommandPartCapacity, L'\0');
  EditDetails_FieldText(context, kind, a, ta.data(), ta.size());
  EditDetails_FieldText(context, kind, b, tb.data(), tb.size());
  return lstrcmpW(ta.c_str(), tb.c_str());
}

// The size test keeps callers from reading past a smaller block. The pointer leads into the marker
// itself, so writing through it changes the marker.
QZCDTRACKEXTRA* EditDetails_CdData(const _qzmarker* marker) {
  if (!marker || !marker->extra || marker->extraSize < sizeof(QZCDTRACKEXTRA)) return nullptr;
  return static_cast<QZCDTRACKEXTRA*>(marker->extra);
}

// In the CD list the tracks are regions and the index points the entries
// without the region bit.
bool EditDetails_IsCdIndexPoint(const _qzmarker* marker) { return marker && !EditDetailsColumnsIsRegion(marker); }

// Each region starts a track and the index points after it share its number: region, point, region
// give 1, 1, 2. A point before the first region is invalid. The marker is found by address, so a
// copy of it gives -1.
int EditDetails_CdTrackNumber(const QZPROJECT* project, const _qzmarker* marker) {
  const tQZLIST* list = Project_GetCDTrackList(project);
  if (!list || !marker) return -1;
  int track = 0;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    if (EditDetailsColumnsIsRegion(m)) ++track;
    if (m == marker) return track > 0 ? track : -1;
  }
  return -1;
}

// A region is index 1 and the points after it count on: region, point, point, region give 1, 2, 3,
// 1. Before the first region the index stays -1.
int EditDetails_CdIndexNumber(const QZPROJECT* project, const _qzmarker* marker) {
  const tQZLIST* list = Project_GetCDTrackList(project);
  if (!list || !marker) return -1;
  int index = -1;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
    if (EditDetailsColumnsIsRegion(m)) index = 1;
    else if (index > 0) ++index;
    if (m == marker) return index;
  }
  return -1;
}

// Splits 12 characters as 2-3-2-5: "USABC2412345" becomes "US-ABC-24-12345", which needs 16
// characters with the terminator. A text of another length is shown as stored. `out` is emptied
// before `isrc` is read, so the two must not be the same buffer.
void EditDetails_FormatIsrc(const wchar_t* isrc, wchar_t* out, size_t capacity) {
  if (!capacity) return;
  out[0] = 0;
  if (!isrc || wcslen(isrc) != QZMARKER_ISRC_CHARS) return Print(out, capacity, isrc);
  swprintf(out, capacity, L"%.2ls-%.3ls-%.2ls-%.5ls", isrc, isrc + 2, isrc + 5, isrc + 7);
}

bool EditDetails_ParseIsrc(const wchar_t* text, wchar_t* isrc, size_t capacity) {
  if (!text || capacity < QZMARKER_ISRC_CHARS + 1) return false;
  // Collected here first, so `isrc` is written only when the whole text is accepted.
  wchar_t read[QZMARKER_ISRC_CHARS + 1] = {};
  size_t n = 0;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L'-' || iswspace(*p)) continue;
    // iswalnum also accepts letters beyond ASCII, hence the 0x7F test. The count test refuses a
    // thirteenth character before it would be stored.
    if (!iswalnum(*p) || *p > 0x7F || n >= QZMARKER_ISRC_CHARS) return false;
    // Country and owner codes are letters and digits; year and designation digits.
    if (n >= 5 && !iswdigit(*p)) return false;
    // The first two characters must be letters, while the next three may also be digits.
    if (n < 2 && !iswalpha(*p)) return false;
    read[n++] = static_cast<wchar_t>(towupper(*p));
  }
  if (n != 0 && n != QZMARKER_ISRC_CHARS) return false;
  wcscpy(isrc, read);
  return true;
}

bool EditDetails_IsCaptionCommand(const wchar_t* command) { return EditDetails_CaptionChannel(command) >= 0; }

// The place in the list is the channel, so the order matters; case is ignored and "608cc3" gives
// 2.
int EditDetails_CaptionChannel(const wchar_t* command) {
  if (!command) return -1;
  int channel = 0;
  for (const wchar_t* c : {L"608CC1", L"608CC2", L"608CC3", L"608CC4"}) {
    if (lstrcmpiW(command, c) == 0) return channel;
    ++channel;
  }
  return -1;
}

// Encodes the text and decodes it again, so `plain` holds what survived the codec. Both results
// are cleared first and stay empty on failure.
void EditDetails_CaptionRoundTrip(const wchar_t* text, int channel, std::wstring* plain, std::wstring* comment) {
  plain->clear();
  comment->clear();
  if (!text || !text[0]) return;
  CCLib::CaptionText request;
  request.channel = channel;
  request.text = text;
  request.length = static_cast<int32_t>(wcslen(text));
  CCLib::CaptionData* data = nullptr;
  if (FAILED(CC608_TextToData(&request, &data, false))) return;
  wchar_t* decodedText = nullptr;
  int32_t count = 0;
  const HRESULT decoded = CC608_DataToText(data, &decodedText, &count);
  free(data);
  if (SUCCEEDED(decoded)) plain->assign(decodedText, static_cast<size_t>(count));
  // Runs on success and failure alike; the pointer starts as null, which free accepts.
  free(decodedText);
  if (FAILED(decoded) || plain->empty()) {
    plain->clear();
    return;
  }
  // A command token is kept as typed; other text is rebuilt as markup from the decoded characters,
  // not from the typed ones.
  if (CC608_IsCommandToken(text)) {
    *comment = text;
  } else if (wchar_t* popOn = CC608_TextToPopOnMarkup(plain->c_str())) {
    *comment = popOn;
    free(popOn);
  }
}
