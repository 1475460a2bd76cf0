// The Edit Details clipboard: copying cells as text and event and marker rows
// in the program's own format, pasting either into cells or over whole rows, and
// deleting whole rows; each paste and delete is one undo step.
#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "kernel/vocabulary/results.h"
#include "model/storage/eventstream.h"
#include "persistence/markerpersist.h"
#include "timeline/edit/details/editdetailsedit.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/clipboard/eventmapper.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "model/lifecycle/eventfree.h"

namespace {

constexpr wchar_t kOwnFormatName[] = L"Ulvo Tavro Data 5.0";
constexpr uint32_t kHeaderMagic = 48;
constexpr uint32_t kContentNothing = 0;
constexpr uint32_t kContentMarkers = 10;
// Read on paste only: CopyOwnFormat stores events as kContentEventItems.
constexpr uint32_t kContentEventsOneByOne = 37;
constexpr uint32_t kContentEventItems = 49;
constexpr size_t kTextGrowth = 1000;
// Longest cell text in characters, without the terminator, for copying and for pasting into cells.
constexpr size_t kPieceMax = 999;
constexpr int kOpPasteCell = 1115;
constexpr int kOpEventPaste = 35;
constexpr int kOpEventDelete = 34;
constexpr int kOpEventCut = 33;
constexpr uint32_t kEventFlagBit19 = 0x80000;  // cleared on pasted events, as the lock is
// Events stored one by one begin with the ids of the tracks they use, each id
// a 32-bit word; a list longer than the data behind it is damaged.
constexpr uint32_t kStoredTrackIdBytes = 4;

// The 64-byte header of the own format (all fields little-endian).
struct ClipHeaderRecord {
  uint32_t magic;
  uint32_t content;
  uint32_t rows;
  // Indexes of the first and last track of the copied events, both included; 0 when no event was
  // copied.
  uint32_t trackBoundA;
  uint32_t trackBoundB;
  // Fills bytes 20 to 23, so the 64-bit times start at 24 with no hidden padding.
  uint32_t reserved20;
  int64_t timeBoundA;
  int64_t timeBoundB;
  uint32_t view;
  uint32_t firstRow;
  uint32_t reserved48;
  // 1 for whole rows, 0 for single cells; PasteOwnFormat refuses a target of the other sort.
  uint32_t wholeRows;
  uint32_t columnKind;
  // Brings the record to 64 bytes, a multiple of 8, so that no tail padding is added.
  uint32_t reserved60;
};
// The record is written and read back as raw bytes, so its layout is the format: a field that
// moves makes stored blocks unreadable.
static_assert(sizeof(ClipHeaderRecord) == 64, "the clipboard header is 64 bytes");
static_assert(offsetof(ClipHeaderRecord, timeBoundA) == 24 && offsetof(ClipHeaderRecord, view) == 40 &&
                  offsetof(ClipHeaderRecord, firstRow) == 44 && offsetof(ClipHeaderRecord, wholeRows) == 52 &&
                  offsetof(ClipHeaderRecord, columnKind) == 56,
              "the clipboard header's fields sit at their offsets");

bool EditDetailsClipboardRecording() { return TransportClient_IsRecording() != FALSE; }

bool OwnsRows(const EditDetailsWindow* w) { return (w->flags & kDetailsOwnsRows) != 0; }

// Picks the undo operation for a marker view. The last value also serves every view not named, so
// callers sort out the event views first.
int EditDetailsClipboardByView(int view, int markers, int regions, int commands, int keyframes, int cd) {
  switch (view) {
    case kDetailsViewMarkers: return markers;
    case kDetailsViewRegions: return regions;
    case kDetailsViewCommands: return commands;
    case kDetailsViewKeyframes: return keyframes;
    default: return cd;
  }
}

void EditDetailsClipboardRecordViewList(EditDetailsWindow* w) { EditDetails_RecordViewList(w); }

// The rows a selection names, within the row count.
std::vector<int> SelectedRows(EditDetailsWindow* w, const GridSelection& s) {
  // A selection reaching past the end is cut off: first row 8 and 5 rows in a grid of 10 give rows
  // 8 and 9.
  std::vector<int> rows;
  const int count = EditDetails_RowCount(w);
  const int first = GridSelection_WholeGrid(s) ? 0 : s.firstRow;
  const int n = GridSelection_WholeGrid(s) ? count : s.rowCount;
  for (int r = first; r < first + n && r < count; ++r) rows.push_back(r);
  return rows;
}

// Copies the bytes into a new movable block, the kind the clipboard and CreateStreamOnHGlobal
// need. The caller owns it until it hands it on; null means nothing was allocated or kept.
HANDLE GlobalCopy(const void* data, size_t size) {
  // A movable block of 0 bytes comes back discarded and cannot be locked, so an empty copy still
  // takes 1 byte.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(size, 1));
  if (!memory) return nullptr;
  void* to = GlobalLock(memory);
  if (!to) {
    GlobalFree(memory);
    return nullptr;
  }
  if (size) memcpy(to, data, size);
  GlobalUnlock(memory);
  return memory;
}

// ---- copy ----

HANDLE CopyText(EditDetailsWindow* w) {
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const EditDetailsFieldContext context = EditDetails_FieldContext(w);
  std::wstring text;
  text.reserve(kTextGrowth);
  const int firstColumn = GridSelection_WholeRows(s) ? 0 : s.firstColumn;
  const int columns = GridSelection_WholeRows(s) ? static_cast<int>(w->layout.columns.size()) : s.columnCount;
  if (GridSelection_WholeGrid(s)) {
    for (int c = firstColumn; c < firstColumn + columns; ++c) {
      if (c > firstColumn) text += L'\t';
      text += EditDetails_ColumnHeader(EditDetails_ColumnKind(w, c));
    }
    text += L"\r\n";
  }
  // One buffer serves every cell; appending through c_str() stops at the terminator, so what an
  // earlier, longer cell left behind is not copied.
  std::wstring cell(kPieceMax + 1, L'\0');
  for (int r : SelectedRows(w, s)) {
    for (int c = firstColumn; c < firstColumn + columns; ++c) {
      if (c > firstColumn) text += L'\t';
      EditDetails_FieldText(context, EditDetails_ColumnKind(w, c), EditDetails_RowAt(w, r), cell.data(), cell.size());
      text += cell.c_str();
    }
    text += L"\r\n";
  }
  // The size counts the terminator too, as CF_UNICODETEXT needs it: two characters take 6 bytes.
  return GlobalCopy(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

int TrackIndexOf(const QZPROJECT* p, const QZTRACK* track) {
  for (int i = 0; p->tracks && i < p->tracks->count; ++i)
    if (*QzList_Item<QZTRACK*>(p->tracks, i) == track) return i;
  return -1;
}

// The event clipboard items of whole event rows, owned while it lives.
class EventItems {
 public:
  EventItems() = default;
  EventItems(const EventItems&) = delete;
  EventItems& operator=(const EventItems&) = delete;
  ~EventItems() { EventClipboard_DestroyList(list_); }

  // Turns event rows into clipboard items and widens the track and time bounds over them. Rows
  // without a record or a track are passed over; the first failure ends the loop, and the
  // destructor frees what was made.
  HRESULT Build(EditDetailsWindow* w, const std::vector<int>& rows) {
    HRESULT hr = EventClipboard_CreateList(&list_);
    for (size_t i = 0; SUCCEEDED(hr) && i < rows.size(); ++i) {
      const auto* e = static_cast<const QZEVENT*>(EditDetails_RowAt(w, rows[i]));
      if (!e || !e->track) continue;
      hr = EventCopy_AddEventItem(w->project, e, e->start, e->length, list_);
      firstTrack_ = std::min(firstTrack_, TrackIndexOf(w->project, e->track));
      lastTrack_ = std::max(lastTrack_, TrackIndexOf(w->project, e->track));
      start_ = std::min(start_, e->start);
      end_ = std::max(end_, e->start + e->length);
    }
    return hr;
  }
  // Reads items until the data ends; a damaged item fails the whole read.
  HRESULT Read(QZPROJECT* project, IStream* stream, uint64_t size) {
    HRESULT hr = EventClipboard_CreateList(&list_);
    while (SUCCEEDED(hr) && static_cast<uint64_t>(Stream_Tell(stream)) < size)
      hr = ClipItem_LoadFromStream(stream, project, list_);
    return hr;
  }
  // Only Build sets the bounds; after Read they still hold their starting values. With no items
  // the header keeps its zeros.
  void Bounds(ClipHeaderRecord* header) const {
    if (Count() == 0) return;
    header->trackBoundA = static_cast<uint32_t>(firstTrack_);
    header->trackBoundB = static_cast<uint32_t>(lastTrack_);
    header->timeBoundA = start_;
    header->timeBoundB = end_;
  }
  int Count() const { return list_ ? list_->count : 0; }
  const ClipEventItem* At(int i) const { return *QzList_Item<const ClipEventItem*>(list_, i); }
  const tQZLIST* List() const { return list_; }

 private:
  tQZLIST* list_ = nullptr;
  // The starting values lie beyond either end, so the first event replaces both limits.
  int firstTrack_ = INT32_MAX, lastTrack_ = -1;
  int64_t start_ = INT64_MAX, end_ = INT64_MIN;
};

// Pasted rows go back to the tracks they came from: a stored track index
// holding a track of the stored type is used, any other gets a new track of
// that type at the end (one per stored track).
class StoredTrackMapper final : public QZEventMapper {
 public:
  explicit StoredTrackMapper(QZPROJECT* project) : project_(project) {}
  int32_t Init(QZPROJECT*, int32_t) override { return 0; }
  int32_t MapTrack(int32_t sourceTrack, int32_t mediaType, int32_t trackCount, int64_t, int32_t,
                   EventMapDecision* out) override {
    // Tracks already made are looked up first: stored track 7 in a project of 3 gets index 3, and
    // its next event gets 3 again instead of a further track.
    for (const auto& [source, type, index] : made_)
      if (source == sourceTrack && type == mediaType) {
        *out = {1, index};
        return 0;
      }
    if (sourceTrack >= 0 && sourceTrack < trackCount && project_->tracks &&
        (*QzList_Item<QZTRACK*>(project_->tracks, sourceTrack))->type == mediaType) {
      *out = {1, sourceTrack};
      return 0;
    }
    *out = {0, trackCount};
    // Recorded under the index the new track will have, the current count, since it goes at the
    // end.
    made_.push_back({sourceTrack, mediaType, trackCount});
    return 0;
  }
  int32_t Cancel() override { return 0; }

 private:
  struct Made {
    int32_t source, type, index;
  };
  QZPROJECT* project_;
  std::vector<Made> made_;
};

// Writes the header and then the rows into a memory stream and hands back a separate block with
// just those bytes. Any failure gives null, so no partial copy gets out.
HANDLE CopyOwnFormat(EditDetailsWindow* w) {
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const std::vector<int> rows = SelectedRows(w, s);
  ClipHeaderRecord header{};
  header.magic = kHeaderMagic;
  header.rows = static_cast<uint32_t>(rows.size());
  header.view = static_cast<uint32_t>(w->view);
  header.firstRow = rows.empty() ? 0 : static_cast<uint32_t>(rows.front());
  header.wholeRows = GridSelection_WholeRows(s) ? 1 : 0;
  header.columnKind = GridSelection_WholeRows(s) ? 0 : static_cast<uint32_t>(std::max(0, EditDetails_ColumnKind(w, s.firstColumn)));
  header.content = EditDetails_IsMarkerView(w->view) ? kContentMarkers
                   : EditDetails_IsEventView(w->view) ? kContentEventItems
                                                      : kContentNothing;
  EventItems items;
  if (header.content == kContentEventItems) {
    if (FAILED(items.Build(w, rows))) return nullptr;
    items.Bounds(&header);
  }
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  HRESULT hr = stream->Write(&header, sizeof(header), nullptr);
  // The items go last to first, as a paste reads them back.
  for (int i = items.Count() - 1; SUCCEEDED(hr) && i >= 0; --i) hr = ClipItem_SaveToStream(items.At(i), stream);
  for (size_t i = 0; SUCCEEDED(hr) && header.content == kContentMarkers && i < rows.size(); ++i) {
    auto* m = static_cast<_qzmarker*>(EditDetails_RowAt(w, rows[i]));
    // The number is set to 0 only while the marker is written, then put back, so the stored copy
    // carries none and the project keeps its own.
    const uint32_t number = m->number;
    m->number = 0;
    hr = Marker_PersistToStream(m, stream, 0);
    m->number = number;
  }
  HANDLE out = nullptr;
  HGLOBAL memory = nullptr;
  STATSTG stat{};
  // The block under a stream can be larger than what was written, so the size comes from Stat.
  if (SUCCEEDED(hr) && SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
    const void* data = GlobalLock(memory);
    if (data) out = GlobalCopy(data, static_cast<size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
  }
  // The stream was created to free its memory on release, so the copy has to be taken before this.
  stream->Release();
  return out;
}

// ---- delete ----

// Deletes the rows (indexes into the window's rows) as one undo step; true
// when anything was deleted.
bool DeleteRowsInStep(EditDetailsWindow* w, const std::vector<int>& rows) {
  QZPROJECT* p = w->project;
  // All records are fetched before the first delete, because each delete can shift the rows behind
  // it and the indexes would then name others.
  std::vector<void*> records;
  for (int r : rows) {
    if (void* record = EditDetails_RowAt(w, r)) records.push_back(record);
  }
  bool deleted = false;
  if (EditDetails_IsEventView(w->view)) {
    for (void* record : records) {
      auto* e = static_cast<QZEVENT*>(record);
      if (!e->track) continue;
      // The track's event list is recorded before the event leaves it, or undo could not bring it
      // back. The caller must have the step open.
      UndoRecordTrack(p, e->track, kUndoKindEventList, 0);
      if (FAILED(Track_DeleteEvent(p, e, 0))) break;
      deleted = true;
      // The window keeps its own row pointers, so a deleted record must leave that list as well.
      w->ownedRows.erase(std::remove(w->ownedRows.begin(), w->ownedRows.end(), record), w->ownedRows.end());
    }
    return deleted;
  }
  tQZLIST* list = EditDetails_ViewList(w);
  if (!list) return false;
  // Recorded even when no row is to go: the pastes add their markers to this list right after, and
  // AppendNewMarker makes no record of its own.
  EditDetailsClipboardRecordViewList(w);
  for (void* record : records) {
    // Looked up by pointer each time, since the removals before it have shifted the positions.
    const int at = QzList_FindSpecificItemRange(list, 0, list->count - 1, record);
    if (at < 0 || FAILED(QzList_DeleteList(list, at, 1, 0))) continue;
    Marker_Free(static_cast<_qzmarker*>(record));
    deleted = true;
    w->ownedRows.erase(std::remove(w->ownedRows.begin(), w->ownedRows.end(), record), w->ownedRows.end());
  }
  return deleted;
}

// Brings the other views in line after rows came or went, then tells the grid. It runs after the
// undo step is closed, and not when nothing changed.
void AfterRowsChanged(EditDetailsWindow* w) {
  if (EditDetails_IsEventView(w->view)) {
    if (MainTimeline_Current && MainTimeline_Current->ctx && MainTimeline_Current->ctx->project == w->project) {
      TrackView_SyncSelectedEvents(MainTimeline_Current->ctx);
      TrackView_Refresh(MainTimeline_Current->ctx);
    }
  } else {
    if (MainTimeline_Current && MainTimeline_Current->ctx &&
        (w->view == kDetailsViewCommands || w->view == kDetailsViewCdTracks)) {
      TrackView_Refresh(MainTimeline_Current->ctx);
    }
    EditDetails_NotifyMarkerBars(w);
  }
  EditDetailsGrid_RowsChanged(w->grid);
}

// Deletes the selected whole rows for both cut and delete; cut makes no copy here and only uses
// another operation number. The answer is 0 when nothing went, otherwise kGridHandled.
int DeleteSelectedRows(EditDetailsWindow* w, bool cut) {
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  if (!OwnsRows(w) || !GridSelection_WholeRows(s) || s.columnCount < 2) return 0;
  QZPROJECT* p = w->project;
  if (!p) return 0;
  const int op = EditDetails_IsEventView(w->view) ? (cut ? kOpEventCut : kOpEventDelete)
                                                  : cut ? EditDetailsClipboardByView(w->view, 11, 12, 84, 90, 1168)
                                                        : EditDetailsClipboardByView(w->view, 5, 6, 81, 87, 1165);
  UndoBegin(p, op, nullptr);
  const bool deleted = DeleteRowsInStep(w, SelectedRows(w, s));
  if (deleted) UndoMarkModified(p);
  UndoEnd(p, FALSE);
  if (!deleted) return 0;
  AfterRowsChanged(w);
  return kGridHandled;
}

// ---- paste ----

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break, and so does a lone CR or LF. A break at the end adds no line:
    // "a", CR LF, CR LF, "b", CR LF gives "a", an empty line and "b".
    if (end < text.size() && text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ++end;
    start = end + 1;
  }
  return lines;
}

// Empty fields are kept so that later ones stay in their columns: "a", tab, tab, "b" gives three
// fields, and an empty line gives one empty field.
std::vector<std::wstring> SplitFields(const std::wstring& line) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find(L'\t', start);
    fields.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
    if (tab == std::wstring::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The row of a record now (sorting may have moved it); -1 when gone.
int RowOfRecord(EditDetailsWindow* w, const void* record) {
  const int rows = EditDetails_RowCount(w);
  for (int r = 0; r < rows; ++r) {
    if (EditDetails_RowAt(w, r) == record) return r;
  }
  return -1;
}

// Sets one cell as if it were edited in the grid, finding the record's current row first. False
// when the record is gone, the column is not edited in place, the cell may not be edited or the
// edit answers 0.
bool SetThroughGrid(EditDetailsWindow* w, const void* record, int column, const wchar_t* text) {
  const int row = RowOfRecord(w, record);
  if (row < 0 || column < 0 || column >= static_cast<int>(w->layout.columns.size())) return false;
  if (!(w->layout.columns[column].flags & kEditDetailsColumnInPlace)) return false;
  if (!EditDetails_CanEditCell(w, row, column)) return false;
  // The edit applies to its own row only: the selection names that cell.
  const GridSelection saved = EditDetailsGrid_GetSelection(w->grid);
  EditDetailsGrid_SetSelection(w->grid, GridSelection{row, column, row, column, 1, 1});
  const int answer = EditDetails_SetCellText(w, row, column, text);
  EditDetailsGrid_SetSelection(w->grid, saved);
  return answer != 0;
}

// Text into one column of cells: one step around every cell.
int PasteTextIntoCells(EditDetailsWindow* w, const std::wstring& text) {
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const int rows = EditDetails_RowCount(w);
  if (s.columnCount != 1 || rows == 0) return 0;
  const int first = s.firstRow;
  // A single selected cell means from there to the last row: row 2 of 10 gives rows 2 to 9. A
  // larger selection stays within itself.
  const int last = s.rowCount < 2 ? rows - 1 : std::min(rows - 1, s.firstRow + s.rowCount - 1);
  QZPROJECT* p = w->project;
  UndoBegin(p, kOpPasteCell, nullptr);
  g_editDetailsBatch = true;
  // Rows are addressed by record: edits may re-sort the rows.
  std::vector<void*> targets;
  for (int r = first; r <= last; ++r) targets.push_back(EditDetails_RowAt(w, r));
  bool any = false;
  size_t at = 0;
  for (void* record : targets) {
    if (at > text.size()) break;
    size_t end = text.find_first_of(L"\t\r\n", at);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring piece = text.substr(at, std::min(end - at, kPieceMax));
    if (record && SetThroughGrid(w, record, s.firstColumn, piece.c_str())) any = true;
    // A tab ends the paste, as only one column is filled: "a", tab, "b" sets just the first cell.
    if (end >= text.size() || text[end] == L'\t') break;
    if (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ++end;
    at = end + 1;
    // A final line break is not followed by a cell, so the cell under the last one keeps its text.
    if (at >= text.size()) break;
  }
  g_editDetailsBatch = false;
  if (any) UndoMarkModified(p);
  UndoEnd(p, FALSE);
  EditDetailsGrid_SetSelection(w->grid, s);
  return any ? kGridRedrawRowAndAll : 0;
}

_qzmarker* AppendNewMarker(EditDetailsWindow* w) {
  tQZLIST* list = EditDetails_ViewList(w);
  if (!list) return nullptr;
  // CD tracks are regions too, but only the marker and region views number their entries.
  const bool region = w->view == kDetailsViewRegions || w->view == kDetailsViewCdTracks;
  _qzmarker* m = nullptr;
  if (FAILED(Marker_Create(&m, 0, 0, region ? QZMARKER_F_REGION : 0, nullptr, nullptr)) || !m) return nullptr;
  if (w->view == kDetailsViewMarkers || w->view == kDetailsViewRegions) m->number = MarkerList_FindFreeNumber(list);
  if (FAILED(QzList_InsertList(list, list->count, &m, 1))) {
    Marker_Free(m);
    return nullptr;
  }
  w->ownedRows.push_back(m);
  return m;
}

// How many rows a paste replaces. Three stored rows at row 8 of 10 replace 2, though all three are
// added; the whole grid is replaced whatever the stored count.
int TargetRowCount(const GridSelection& s, int stored, int rows) {
  if (GridSelection_WholeGrid(s)) return rows;
  return std::max(0, std::min(stored, rows - s.firstRow));
}

// Lines of text over whole rows: the rows go and each line becomes a new row.
int PasteTextOverRows(EditDetailsWindow* w, const std::wstring& text) {
  const std::vector<std::wstring> lines = SplitLines(text);
  // Without any line nothing may be deleted, so this comes before the step opens.
  if (lines.empty() || w->view == kDetailsViewSelectedEvents) return 0;
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  QZPROJECT* p = w->project;
  const int rows = EditDetails_RowCount(w);
  const int count = TargetRowCount(s, static_cast<int>(lines.size()), rows);
  std::vector<int> targets;
  const int first = GridSelection_WholeGrid(s) ? 0 : s.firstRow;
  for (int r = first; r < first + count; ++r) targets.push_back(r);
  UndoBegin(p, EditDetails_IsEventView(w->view) ? kOpEventPaste : EditDetailsClipboardByView(w->view, 9, 10, 83, 89, 1167), nullptr);
  bool changed = DeleteRowsInStep(w, targets);
  if (EditDetails_IsMarkerView(w->view)) {
    g_editDetailsBatch = true;
    for (const std::wstring& line : lines) {
      _qzmarker* m = AppendNewMarker(w);
      if (!m) break;
      changed = true;
      const std::vector<std::wstring> fields = SplitFields(line);
      // Fields beyond the last column are dropped, and a field whose cell cannot be edited is
      // passed over while the rest of the line goes in.
      for (size_t c = 0; c < fields.size() && c < w->layout.columns.size(); ++c) {
        SetThroughGrid(w, m, static_cast<int>(c), fields[c].c_str());
      }
    }
    g_editDetailsBatch = false;
    if (tQZLIST* list = EditDetails_ViewList(w)) {
      QzList_Sort(list, nullptr, w->view == kDetailsViewCdTracks ? CDMarker_Compare : Marker_CompareTime);
    }
  }
  if (changed) UndoMarkModified(p);
  UndoEnd(p, FALSE);
  if (!changed) return 0;
  EditDetails_Refresh(p, nullptr, w->view);
  AfterRowsChanged(w);
  return kGridRedrawRowAndAll;
}

std::wstring TextOf(HANDLE data) {
  std::wstring text;
  const auto* p = static_cast<const wchar_t*>(GlobalLock(data));
  if (!p) return text;
  const size_t chars = GlobalSize(data) / sizeof(wchar_t);
  // The length is bounded by the block, so text without a terminator is not read past its end.
  text.assign(p, wcsnlen(p, chars));
  GlobalUnlock(data);
  return text;
}

int PasteText(EditDetailsWindow* w, const std::wstring& text) {
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  if (GridSelection_WholeRows(s)) return PasteTextOverRows(w, text);
  return PasteTextIntoCells(w, text);
}

void Refuse(EditDetailsWindow* w, const wchar_t* text) { EditDetails_ShowMessage(w, text, MB_ICONERROR); }

// Whole event rows in the own format: the target rows go, then every stored
// event comes back on its track at its own time, in one step.
int PasteEventRows(EditDetailsWindow* w, const ClipHeaderRecord& header, const std::vector<uint8_t>& body) {
  QZPROJECT* p = w->project;
  if (!p) return 0;
  IStream* stream = nullptr;
  HGLOBAL copy = GlobalCopy(body.data(), body.size());
  // On success the stream owns the block and frees it on release; when it could not be made, the
  // block is still ours to free.
  if (!copy || FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
    if (copy) GlobalFree(copy);
    return 0;
  }
  EventItems items;
  // All items are read before the step opens and any row goes, so damaged data leaves the rows as
  // they were.
  const HRESULT read = items.Read(p, stream, body.size());
  stream->Release();
  if (FAILED(read)) {
    Refuse(w, L"The events on the clipboard are damaged and cannot be pasted.");
    return 0;
  }
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const int count = TargetRowCount(s, static_cast<int>(header.rows), EditDetails_RowCount(w));
  std::vector<int> targets;
  const int first = GridSelection_WholeGrid(s) ? 0 : s.firstRow;
  for (int r = first; r < first + count; ++r) targets.push_back(r);
  UndoBegin(p, kOpEventPaste, nullptr);
  bool changed = DeleteRowsInStep(w, targets);
  HRESULT hr = S_OK;
  if (items.Count() > 0) {
    ClipSummary summary{};
    EventClipboard_Summarize(items.List(), &summary);
    StoredTrackMapper mapper(p);
    EventPlacement placement;
    {
      // The modify lock covers only the placing. The target time is the items' own start, so
      // nothing moves in time.
      ProjectLockGuard lock(p, QZLOCK_MODIFY);
      hr = EventCopy_PlaceItems(p, items.List(), summary.start, &mapper, &placement);
    }
    for (QZEVENT* e : placement.placed) e->flags &= ~(QZEVENT_F_LOCKED | kEventFlagBit19);
    changed = changed || !placement.placed.empty();
  }
  if (changed && SUCCEEDED(hr)) UndoMarkModified(p);
  // A failed placing rolls the step back, and with it the rows deleted before.
  UndoEnd(p, FAILED(hr));
  if (FAILED(hr)) {
    EditDetails_ShowMessage(w, L"The events could not be pasted.", MB_ICONERROR);
    return 0;
  }
  if (!changed) return 0;
  EditDetails_Refresh(p, nullptr, w->view);
  AfterRowsChanged(w);
  return kGridRedrawRowAndAll;
}

// Events stored one by one: the count of the tracks they use and those tracks'
// ids, then each event's track id followed by its full record. An id this
// project does not know gets a new audio track at the end (one per id). The
// target rows go first; everything is one step, rolled back when a record does
// not read (a damaged one, or an event of another type than its track's).
int PasteStoredEvents(EditDetailsWindow* w, const ClipHeaderRecord& header, const std::vector<uint8_t>& body) {
  QZPROJECT* p = w->project;
  if (!p || !p->tracks) return 0;
  uint32_t usedTracks = 0;
  if (body.size() < sizeof(usedTracks)) {
    Refuse(w, L"The events on the clipboard are damaged and cannot be pasted.");
    return 0;
  }
  memcpy(&usedTracks, body.data(), sizeof(usedTracks));
  // Dividing what is left avoids a product that could overflow: a 12-byte body has room for (12 -
  // 4) / 4 = 2 ids, so a count of 3 is refused.
  if (usedTracks > (body.size() - sizeof(usedTracks)) / kStoredTrackIdBytes) {
    Refuse(w, L"The events on the clipboard are damaged and cannot be pasted.");
    return 0;
  }
  IStream* stream = nullptr;
  HGLOBAL copy = GlobalCopy(body.data(), body.size());
  if (!copy || FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
    if (copy) GlobalFree(copy);
    return 0;
  }
  LARGE_INTEGER skip{};
  // The ids are only stepped over, as each event names its own track. With 2 ids the events begin
  // at byte 4 + 2 * 4 = 12.
  skip.QuadPart = static_cast<LONGLONG>(sizeof(usedTracks) + usedTracks * kStoredTrackIdBytes);
  HRESULT hr = stream->Seek(skip, STREAM_SEEK_SET, nullptr);
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const int count = TargetRowCount(s, static_cast<int>(header.rows), EditDetails_RowCount(w));
  std::vector<int> targets;
  const int first = GridSelection_WholeGrid(s) ? 0 : s.firstRow;
  for (int r = first; r < first + count; ++r) targets.push_back(r);
  UndoBegin(p, kOpEventPaste, nullptr);
  bool changed = DeleteRowsInStep(w, targets);
  std::vector<std::pair<int32_t, QZTRACK*>> added;  // stored ids this project lacked
  for (uint32_t i = 0; i < header.rows && SUCCEEDED(hr); ++i) {
    int32_t id = 0;
    ULONG read = 0;
    hr = stream->Read(&id, sizeof(id), &read);
    // A stream at its end can succeed and yet give fewer bytes, so the count is checked as well.
    if (SUCCEEDED(hr) && read != sizeof(id)) hr = QZ_E_SHORTRECORD;
    if (FAILED(hr)) break;
    QZTRACK* track = Project_FindTrackById(p, id);
    for (const auto& [stored, made] : added) {
      // A track made here need not carry the stored id, so later events with that id find it
      // through this list.
      if (!track && stored == id) track = made;
    }
    if (!track) {
      hr = Project_AddTrack(&track, p, QZTRACK_AUDIO, -1, nullptr, FALSE);
      if (FAILED(hr) || !track) break;
      UndoRecordTrack(p, track, kUndoKindTrackAdded, 0);
      added.emplace_back(id, track);
    }
    // Recorded before each load, since the load puts the event into the track.
    UndoRecordTrack(p, track, kUndoKindEventList, 0);
    QZEVENT* event = nullptr;
    hr = Event_LoadRecord(stream, TRUE, p, track, -1, &event, nullptr);
    if (FAILED(hr)) break;
    if (!event) continue;  // a record marked as skipped
    event->flags = (event->flags & ~(QZEVENT_F_LOCKED | kEventFlagBit19)) | QZEVENT_F_SELECTED;
    changed = true;
  }
  stream->Release();
  if (changed && SUCCEEDED(hr)) UndoMarkModified(p);
  UndoEnd(p, FAILED(hr));
  if (FAILED(hr)) {
    // A failure refreshes the rows too, because the deleted ones had already left the window's row
    // list before the rollback.
    EditDetails_Refresh(p, nullptr, w->view);
    Refuse(w, L"The events on the clipboard are damaged or do not fit their tracks, and cannot be pasted.");
    return 0;
  }
  if (!changed) return 0;
  EditDetails_Refresh(p, nullptr, w->view);
  AfterRowsChanged(w);
  return kGridRedrawRowAndAll;
}

// Pastes a block of the own format: checks it against the selection, then passes events on or
// loads markers itself. The answer is a grid result, 0 for nothing done, or -1 to have the caller
// paste the text form.
int PasteOwnFormat(EditDetailsWindow* w, HANDLE data) {
  const SIZE_T size = GlobalSize(data);
  if (size < sizeof(ClipHeaderRecord)) return 0;
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
  if (!bytes) return 0;
  ClipHeaderRecord header{};
  memcpy(&header, bytes, sizeof(header));
  // Header and body are copied out so that the clipboard's block can be unlocked at once.
  std::vector<uint8_t> body(bytes + sizeof(header), bytes + size);
  GlobalUnlock(data);
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const bool wholeTarget = GridSelection_WholeRows(s);
  if (header.wholeRows && !wholeTarget) {
    Refuse(w, L"The information cannot be pasted, because rows cannot be pasted into single cells.");
    return 0;
  }
  if (!header.wholeRows && wholeTarget) {
    Refuse(w, L"The information cannot be pasted, because single cells cannot be pasted over whole rows.");
    return 0;
  }
  // Several selected rows must match the stored count, while one row or the whole grid takes any
  // count: 3 stored rows go onto 1 selected row but not onto 2.
  if (s.rowCount > 1 && static_cast<uint32_t>(s.rowCount) != header.rows && !GridSelection_WholeGrid(s)) {
    Refuse(w, header.wholeRows ? L"The number of rows differs. Please click a single row and paste again."
                               : L"The number of cells differs. Please click a single cell and paste again.");
    return 0;
  }
  if (!header.wholeRows) return -1;  // single cells paste their text form
  if (EditDetails_IsEventView(w->view)) {
    if (header.content != kContentEventItems && header.content != kContentEventsOneByOne) {
      Refuse(w, L"Only events can be pasted here.");
      return 0;
    }
    if (w->view == kDetailsViewSelectedEvents) return 0;
    if (header.content == kContentEventsOneByOne) return PasteStoredEvents(w, header, body);
    return PasteEventRows(w, header, body);
  }
  // The marker views share one content value, so the view is compared too; otherwise regions could
  // land among markers.
  if (header.content != kContentMarkers || header.view != static_cast<uint32_t>(w->view)) {
    Refuse(w, L"Only rows of the same kind can be pasted here.");
    return 0;
  }
  QZPROJECT* p = w->project;
  tQZLIST* list = EditDetails_ViewList(w);
  if (!p || !list) return 0;
  const int rows = EditDetails_RowCount(w);
  const int count = TargetRowCount(s, static_cast<int>(header.rows), rows);
  std::vector<int> targets;
  const int first = GridSelection_WholeGrid(s) ? 0 : s.firstRow;
  for (int r = first; r < first + count; ++r) targets.push_back(r);
  IStream* stream = nullptr;
  HGLOBAL copy = GlobalCopy(body.data(), body.size());
  if (!copy || FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
    if (copy) GlobalFree(copy);
    return 0;
  }
  UndoBegin(p, EditDetailsClipboardByView(w->view, 9, 10, 83, 89, 1167), nullptr);
  bool changed = DeleteRowsInStep(w, targets);
  for (uint32_t i = 0; i < header.rows; ++i) {
    const bool numbered = w->view == kDetailsViewMarkers || w->view == kDetailsViewRegions;
    // The loop ends at the first marker that does not load, so a row count above what the body
    // holds adds nothing more.
    if (FAILED(Marker_CreateFromStream(stream, 0, list, -1, numbered ? TRUE : FALSE))) break;
    changed = true;
  }
  stream->Release();
  QzList_Sort(list, nullptr, w->view == kDetailsViewCdTracks ? CDMarker_Compare : Marker_CompareTime);
  if (changed) UndoMarkModified(p);
  UndoEnd(p, FALSE);
  if (!changed) return 0;
  EditDetails_Refresh(p, nullptr, w->view);
  AfterRowsChanged(w);
  return kGridRedrawRowAndAll;
}

}  // namespace

// Registered on the first call and kept. Windows gives the same number to every program that
// registers this name, so the format works between running copies.
UINT EditDetails_ClipboardFormat() {
  static UINT format = RegisterClipboardFormatW(kOwnFormatName);
  return format;
}

int EditDetails_QueryClipboard(EditDetailsWindow* w, UINT operation, UINT* formats, int room) {
  if (!w || !w->project) return 0;
  // While recording, event rows can be neither copied nor changed through here; marker views stay
  // open.
  if (EditDetailsClipboardRecording() && EditDetails_IsEventView(w->view)) return 0;
  const GridSelection s = EditDetailsGrid_GetSelection(w->grid);
  const int rows = EditDetails_RowCount(w);
  bool allowed = false;
  switch (operation) {
    case kGridClipCut: allowed = OwnsRows(w) && GridSelection_WholeRows(s) && rows > 0; break;
    case kGridClipCopy: allowed = rows > 0 && s.rowCount > 0; break;
    // Offered whatever the selection; whether the data fits it is settled in PasteOwnFormat and
    // PasteText.
    case kGridClipPaste: allowed = true; break;
    // Clearing moves no data, so it answers yes or no as 1 or 0 and touches no format array.
    case kGridClipClear: return OwnsRows(w) && rows > 0 && GridSelection_WholeRows(s) ? 1 : 0;
    default: return 0;
  }
  if (!allowed || !formats || room <= 0) return 0;
  const bool own = room >= 2;
  int n = 0;
  if (own) formats[n++] = EditDetails_ClipboardFormat();
  formats[n++] = CF_UNICODETEXT;
  return n;
}

// Runs one clipboard operation for the grid. Only a copy returns a handle, a new block; the others
// return null and leave their answer in result, which is 0 until then.
HANDLE EditDetails_ClipboardOp(EditDetailsWindow* w, UINT format, HANDLE data, UINT operation, int* result) {
  if (result) *result = 0;
  if (!w) return nullptr;
  switch (operation) {
    case kGridClipCopy:
      if (format == CF_UNICODETEXT) return CopyText(w);
      if (format == EditDetails_ClipboardFormat()) return CopyOwnFormat(w);
      return nullptr;
    case kGridClipCut:
      // The clipboard data of a cut has to come from a separate copy call.
      if (result) *result = DeleteSelectedRows(w, true);
      return nullptr;
    case kGridClipClear:
      if (result) *result = DeleteSelectedRows(w, false);
      return nullptr;
    case kGridClipPaste: {
      if (!data || !w->project) return nullptr;
      int answer = 0;
      if (format == EditDetails_ClipboardFormat()) {
        answer = PasteOwnFormat(w, data);
        if (answer < 0) {
          // Single cells: their text form, when the clipboard holds one.
          answer = 0;
          if (OpenClipboard(w->window)) {
            HANDLE text = GetClipboardData(CF_UNICODETEXT);
            // The text is copied out before the clipboard is closed, because the clipboard owns
            // the handle and may free it after.
            const std::wstring t = text ? TextOf(text) : std::wstring();
            CloseClipboard();
            if (!t.empty()) answer = PasteText(w, t);
          }
        }
      } else if (format == CF_UNICODETEXT) {
        answer = PasteText(w, TextOf(data));
      }
      if (result) *result = answer;
      return nullptr;
    }
    case kGridClipUndo:
    case kGridClipRedo: {
      HWND target = w->commandTarget ? w->commandTarget : GetAncestor(w->window, GA_ROOTOWNER);
      // Posted, not sent, so the undo runs after this call has returned and not in the middle of
      // the grid's own handling.
      if (target) PostMessageW(target, WM_COMMAND, operation == kGridClipUndo ? kFrameCmdUndo : kFrameCmdRedo, 0);
      if (result) *result = kGridHandled;
      return nullptr;
    }
    default: return nullptr;
  }
}
