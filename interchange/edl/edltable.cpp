/*
 * Writes the timeline as a semicolon-separated text table and reads such a table back. Export
 * takes the project's read lock, sends the header, then walks the video bus and the track list,
 * handing one line per event with an active take to a write function; the file variant supplies
 * one that fills a temporary file. Reading has two stages: the bytes become a list of rows without
 * a project being touched, then the list is applied. Header, row writer and row parser share one
 * column order, so they have to change together.
 */
#include "interchange/edl/edltable.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "interchange/edl/edlfile.h"
#include "interchange/edl/edllist.h"
#include "interchange/edl/edlrow.h"
#include "interchange/edl/edltext.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// The position of a name here is the index ParseRowText reads the column by, and RowText writes
// its fields in the same order. A new column also needs kEdlTableColumns raised, or the header and
// the parser disagree about the count.
constexpr const char* kColumns[kEdlTableColumns] = {
    "ID",          "Track",        "StartTime",  "Length",     "PlayRate",  "Locked",    "Normalized", "StretchMethod",
    "Looped",      "OnRuler",      "MediaType",  "FileName",   "Stream",    "StreamStart", "StreamLength",
    "FadeTimeIn",  "FadeTimeOut",  "SustainGain", "CurveIn",   "GainIn",    "CurveOut",  "GainOut",    "Layer",
    "Color",       "CurveInR",     "CurveOutR",  "PlayPitch",  "LockPitch", "FirstChannel", "Channels"};
constexpr double kUnitsPerMillisecond = 10000.0;
// The method sits in the two bits above the low two of the stretch word, and lock pitch is bit 1.
// A word of 14 (binary 1110) therefore gives method 3 with the pitch locked.
constexpr uint32_t kEdlTableStretchMethodShift = 2;
constexpr uint32_t kEdlTableStretchLockPitch = 0x2;

// Converts in two passes, the first only measuring. The explicit length means no terminator is
// counted, and empty text returns early because the conversion call fails on a length of zero.
std::string Ansi(const std::wstring& text) {
  if (text.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, not what fitted, so the count is held to 511 to stay
  // inside the buffer. Text of unbounded length, such as a media path, has to be appended outside
  // this function or it is cut.
  return std::string(buffer, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1) : 0);
}

double Ms(int64_t units) { return static_cast<double>(units) / kUnitsPerMillisecond; }

// The media path a take plays and its offset into that file (a sub-clip's start inside its source added).
void TakeSource(const QZTAKE* take, std::wstring* path, int64_t* offset) {
  *offset = take->offset;
  path->clear();
  // A take without media gives an empty path and its own offset.
  if (!take->media) return;
  wchar_t name[kMediaPathChars];
  take->media->GetName(name, kMediaPathChars, kMediaNameFull);
  *path = name;
  if (take->media->flags & QZMEDIA_F_PSEUDO) {
    QZMEDIA* parent = nullptr;
    int64_t start = 0, length = 0;
    int32_t reversed = 0;
    // If the source cannot be had, the offset stays relative to the sub-clip.
    if (SUCCEEDED(take->media->GetSourceMedia(&parent, &start, &length, &reversed))) *offset += start;
  }
}

// The event must have an active take; ExportTrack checks this before calling.
std::string RowText(int id, int trackNumber, const QZEVENT* event) {
  const QZTAKE* take = event->activeTake;
  const bool audio = event->type == QZTRACK_AUDIO;
  const bool video = event->type == QZTRACK_VIDEO;
  std::wstring path;
  int64_t offset = 0;
  TakeSource(take, &path, &offset);
  // Stretch, pitch and channel fields are read for audio events only; other events write 0 and
  // FALSE in those columns.
  const uint32_t stretch = audio ? event->audio.stretch : 0;
  const QZFADERECORD& fade = event->fade;
  // Four decimals of a millisecond are exactly one time unit, so times lose nothing in the text:
  // 12345 units are written as 1.2345.
  std::string row = Format("%i; %i; %.4f; %.4f; %f; ", id, trackNumber, Ms(event->start), Ms(event->length), event->rate);
  row += Format("%s; %s; %d; %s; %s; ", EdlText_BoolWord(event->flags & QZEVENT_F_LOCKED),
                EdlText_BoolWord(event->flags & QZEVENT_F_NORMALIZE), audio ? static_cast<int>((stretch >> kEdlTableStretchMethodShift) & 3) : 0,
                EdlText_BoolWord(event->flags & QZEVENT_F_LOOP), EdlText_BoolWord(event->flags & QZEVENT_F_EXTENTS));
  row += audio ? "AUDIO; " : video ? "VIDEO; " : "; ";
  // The quotes keep a path with blanks or semicolons in one token. They also make an empty path a
  // token of its own, without which the columns after it would move up by one.
  row += "\"" + Ansi(path) + "\"";
  row += Format("; %i; %.4f; %.4f; ", take->streamIndex, Ms(offset), Ms(take->length));
  // Both gain columns are written as constant zeros; the curves between them are the first two of
  // the record, and the other two follow after the color.
  row += Format("%.4f; %.4f; %f; %i; %f; %i; %f; ", Ms(fade.fadeIn), Ms(fade.fadeOut), static_cast<double>(fade.gain),
                fade.curves[0], 0.0, fade.curves[1], 0.0);
  row += Format("%i; %i; ", 0, event->persistedWord);
  row += Format("%i; %i; ", fade.curves[2], fade.curves[3]);
  row += Format("%f; %s", audio ? event->audio.pitch : 0.0, EdlText_BoolWord(audio && (stretch & kEdlTableStretchLockPitch)));
  row += Format("; %d; %d\r\n", audio ? take->firstChannel : 0, audio ? take->channelCount : 0);
  return row;
}

HRESULT ExportTrack(QZTRACK* track, int trackNumber, int* counter, EdlWriteFn write, void* context) {
  for (int i = 0; track->events && i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    // Counted before the take is checked, so an event without a take leaves a gap: of three events
    // with the second lacking a take, the rows get 1 and 3. Starting at 1 matters, since the
    // parser does not accept 0 as the ID of a row.
    const int id = ++*counter;
    if (!event->activeTake) continue;
    const std::string row = RowText(id, trackNumber, event);
    if (!write(context, row.data(), row.size())) return QZ_E_WRITEFAILED;
  }
  return S_OK;
}

}  // namespace

// The line begins with a quote, which is how EdlTable_Parse tells it from a row.
std::string EdlTable_HeaderLine() {
  std::string header;
  for (int i = 0; i < kEdlTableColumns; ++i) header += std::string(i ? ";\"" : "\"") + kColumns[i] + "\"";
  return header + "\r\n";
}

HRESULT EdlTable_Export(QZPROJECT* project, EdlWriteFn write, void* context, EdlJobControl* job) {
  if (!project || !write) return E_POINTER;
  // Held until the function returns, so the write function and the job's callbacks run under the
  // read lock.
  ProjectLockGuard lock(project, QZLOCK_READ);
  QZTRACK* bus = Project_GetVideoBusTrack(project);
  const int trackCount = Project_GetTrackCount(project);
  const bool busEvents = bus && bus->events && bus->events->count > 0;
  // Decided before the first write, so the write function is not called at all in this case. A bus
  // track without events does not count as content.
  if (trackCount == 0 && !busEvents) return EDL_S_NOTHINGTOEXPORT;
  const std::string header = EdlTable_HeaderLine();
  if (!write(context, header.data(), header.size())) return QZ_E_WRITEFAILED;
  int counter = 0;
  if (bus) {
    const HRESULT hr = ExportTrack(bus, 0, &counter, write, context);
    if (FAILED(hr)) return hr;
  }
  // The bus has already taken video number 0 when there is one. Audio and video count separately,
  // so an audio and a video track can carry the same number.
  int audioNumber = 0, videoNumber = bus ? 1 : 0;
  tQZLIST* tracks = Project_GetTrackList(project);
  for (int i = 0; i < trackCount; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    int number = 0;
    if (track->type == QZTRACK_AUDIO) number = audioNumber++;
    else if (track->type == QZTRACK_VIDEO) number = videoNumber++;
    const HRESULT hr = ExportTrack(track, number, &counter, write, context);
    if (FAILED(hr)) return hr;
    if (job) {
      if (job->Cancelled()) return QZ_E_CANCELLED;
      // Progress goes by tracks in the list, leaving out the bus: three tracks report 33, 66 and
      // 100.
      job->Progress((i + 1) * 100 / trackCount);
    }
  }
  return S_OK;
}

namespace {

bool WriteToFile(void* context, const char* bytes, size_t count) {
  return EdlFile_Write(static_cast<HANDLE>(context), bytes, count);
}

}  // namespace

HRESULT EdlTable_ExportFile(QZPROJECT* project, const wchar_t* path, EdlJobControl* job) {
  if (!project) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  // The table is written beside the target and takes its place only when
  // whole: a failed or cancelled export leaves a table already there as it was.
  wchar_t folder[MAX_PATH];
  lstrcpynW(folder, path, MAX_PATH);
  // Cuts the path down to its folder: "C:\out\a.txt" becomes "C:\out\", and a bare "a.txt" becomes
  // ".". The temporary file has to share the target's volume, because the move below does not
  // allow copying between volumes.
  wchar_t* name = folder;
  for (wchar_t* p = folder; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  if (name == folder) lstrcpyW(folder, L".");
  else *name = L'\0';
  wchar_t written[MAX_PATH];
  // With 0 as the unique number this call also creates the file, which is why the failure path
  // after it deletes the file.
  if (!GetTempFileNameW(folder, L"edl", 0, written)) return QZ_E_FILEMISSING;
  HANDLE file = CreateFileW(written, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileW(written);
    return QZ_E_FILEMISSING;
  }
  HRESULT hr = EdlTable_Export(project, WriteToFile, file, job);
  // The handle was opened without sharing, so the file cannot be renamed until it is closed.
  CloseHandle(file);
  if (SUCCEEDED(hr) && !MoveFileExW(written, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    hr = QZ_E_FILEMISSING;
  if (FAILED(hr) || hr == EDL_S_NOTHINGTOEXPORT) DeleteFileW(written);
  return hr;
}

bool EdlTable_ParseRowText(const std::wstring& line, EdlRow* row) {
  EdlTokens tokens(line);
  // The pointers lead into the text held by `tokens` and are valid only while it lives.
  const wchar_t* t[kEdlTableColumns] = {};
  int count = 0;
  while (count < kEdlTableColumns && (t[count] = tokens.Take()) != nullptr) ++count;
  // Returns before the row is touched, so a refused line leaves the caller's row as it was. The ID
  // in t[0] is not stored.
  if (count < kEdlTableRequiredColumns) return false;
  *row = EdlRow{};
  row->track = EdlText_Long(t[1]);
  row->start = EdlText_MillisecondsToUnits(EdlText_Double(t[2]));
  row->length = EdlText_MillisecondsToUnits(EdlText_Double(t[3]));
  row->playRate = EdlText_Double(t[4]);
  row->locked = EdlText_IsTrue(t[5]);
  row->normalized = EdlText_IsTrue(t[6]);
  row->stretchMethod = EdlText_Long(t[7]);
  row->looped = EdlText_IsTrue(t[8]);
  row->onRuler = EdlText_IsTrue(t[9]);
  row->mediaType = EdlText_MediaType(t[10]);
  row->fileName = t[11];
  row->stream = EdlText_Long(t[12]);
  row->streamStart = EdlText_MillisecondsToUnits(EdlText_Double(t[13]));
  row->streamLength = EdlText_MillisecondsToUnits(EdlText_Double(t[14]));
  row->fadeIn = EdlText_MillisecondsToUnits(EdlText_Double(t[15]));
  row->fadeOut = EdlText_MillisecondsToUnits(EdlText_Double(t[16]));
  row->sustainGain = EdlText_Double(t[17]);
  row->curveIn = EdlText_Long(t[18]);
  row->gainIn = EdlText_Double(t[19]);
  row->curveOut = EdlText_Long(t[20]);
  row->gainOut = EdlText_Double(t[21]);
  row->layer = EdlText_Long(t[22]);
  row->color = EdlText_Long(t[23]);
  row->curveInR = EdlText_Long(t[24]);
  row->curveOutR = EdlText_Long(t[25]);
  row->pitch = EdlText_Double(t[26]);
  row->lockPitch = EdlText_IsTrue(t[27]);
  // The two channel columns are optional: a line of 28 tokens gives 0 for both.
  row->firstChannel = static_cast<uint16_t>(count > 28 ? EdlText_Long(t[28]) : 0);
  row->channels = static_cast<uint16_t>(count > 29 ? EdlText_Long(t[29]) : 0);
  return true;
}

HRESULT EdlTable_Parse(const char* bytes, size_t size, EdlList* list, EdlJobControl* job) {
  if (!list) return E_POINTER;
  *list = EdlList{};
  list->refusedRowStops = true;
  if (!bytes || size == 0) return list->result = 1;
  EdlTextCursor cursor{bytes, bytes + size};
  std::wstring line;
  for (int number = 1; EdlText_ReadLine(&cursor, &line); ++number) {
    // A nonzero leading number marks a row. Otherwise the line is skipped if it is blank or starts
    // with a quote or '#', and anything else, a row with ID 0 included, ends the parse.
    const long first = EdlText_Long(line.c_str());
    bool parsed = true;
    if (first == 0) {
      size_t at = line.find_first_not_of(L" \t");
      const wchar_t lead = at == std::wstring::npos ? 0 : line[at];
      parsed = lead == 0 || lead == L'"' || lead == L'#';
    } else {
      EdlListRow item;
      parsed = EdlTable_ParseRowText(line, &item.row);
      if (parsed) {
        // Lines are counted as EdlText_ReadLine returns them, and it takes a run of line ends as
        // one, so empty lines between rows do not add to the number.
        item.lineNumber = number;
        item.lineText = line;
        list->rows.push_back(std::move(item));
      }
    }
    if (!parsed) {
      list->errorLine = number;
      list->errorText = line;
      return list->result = EDL_S_PARSEERROR;
    }
    if (job) {
      if (job->Cancelled()) return list->result = QZ_E_CANCELLED;
      job->Progress(static_cast<int>((cursor.at - bytes) * 100 / static_cast<std::ptrdiff_t>(size)));
    }
  }
  return list->result = S_OK;
}

HRESULT EdlTable_Read(QZPROJECT* project, const char* bytes, size_t size, const wchar_t* fileName, EdlJobControl* job) {
  if (!project) return E_POINTER;
  EdlList list;
  // The return value can be dropped because the list carries the same result on to EdlList_Apply.
  EdlTable_Parse(bytes, size, &list, job);
  return EdlList_Apply(project, list, fileName, job);
}
