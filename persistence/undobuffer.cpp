/*
 * Keeps a project's undo and redo history in two step files and moves steps between them. An edit
 * opens a step with UndoBuffer_BeginStep, adds records that each hold an object's state, and
 * closes it with UndoBuffer_EndStep. UndoBuffer_TransferTopStep then takes the newest step of one
 * file, writes the inverse of each record to the other file and applies the stored one to the
 * project. Records are written and read through one staging stream and one scratch block in the
 * store, so only one record can be in work at a time.
 */
#include "persistence/undobuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/appprefs.h"
#include "framework/memorystream.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "persistence/projectfilecheck.h"
#include "persistence/undocompress.h"
#include "persistence/undorecords.h"
#include "persistence/persistencetesthooks.h"
#include "persistence/undoresults.h"
#include "persistence/undosteptext.h"
#include "kernel/fileio/qzpathname.h"
#include "model/services/hostmixer.h"

namespace {

constexpr wchar_t kUndoFilePrefix[] = L"Tavro Undo Buffer ";
constexpr wchar_t kRedoFilePrefix[] = L"Tavro Redo Buffer ";
constexpr wchar_t kStaleFilePattern[] = L"*.tmp";
constexpr SIZE_T kFirstScratchSize = 4096;
constexpr int kHistoryRefreshMask = REFRESH_WORD_UI;
constexpr uint32_t kHistoryRefreshBits = REFRESH_UI_FRAME_TITLE | REFRESH_UI_COMMAND_STATE;
// UndoBuffer_TransferTopStep holds back a step with this code while the store's
// recordingAtJobStart is set.
constexpr int kRecordingOpCode = 24;
// Tested against a step's change mask in UndoBuffer_TransferTopStep. Bit 0x200 is in this mask and
// in the next one; 0x100 and 0x40 are only in the next, so such a step passes the running-mixer
// test and can still be held for pending mixer changes.
constexpr uint32_t kMaskMixerRunning = 0x10 | 0x5E00;
constexpr uint32_t kMaskPendingMixer = 0x300 | 0x40;
constexpr uint32_t kMaskTrackOrder = 0x8000;

// Where the undo steps' files go: the folder chosen (empty: the system's
// temporary folder, looked up once).
struct UndoFilesFolder {
  wchar_t chosen[MAX_PATH];
  wchar_t system[MAX_PATH];
};
UndoFilesFolder g_undoFiles;

// One record of a step as found in its file.
struct StoredRecord {
  UndoItemHeader header;
  uint32_t offset;
};

// Copies the step count and the newest undo step's number from the undo file to the project's
// buffer. It reads the file's current header, so call it after the file has changed, not before.
// With no undo step left, the stamp falls back to counterAtClear, which must therefore be up to
// date by then.
void NoteHistoryChanged(UndoStore* store) {
  RefreshFlags_Or(kHistoryRefreshMask, kHistoryRefreshBits);
  UndoBuffer* buffer = store->project ? store->project->undoBuffer : nullptr;
  if (buffer) {
    buffer->stepCount = store->undo.stepCount;
    buffer->stamp.Set(store->undo.stepCount > 0 ? static_cast<int32_t>(store->undo.header.stepNumber)
                                                : store->counterAtClear);
  }
}

// The block only grows and is reused from record to record. Growing may move it, so callers lock
// it afterwards and keep no pointer across a call. If the allocation fails, the old block and its
// size stay valid.
HRESULT GrowScratch(UndoStore* store, SIZE_T bytes) {
  if (store->scratchSize >= bytes) return S_OK;
  HGLOBAL grown = store->scratch ? GlobalReAlloc(store->scratch, bytes, GMEM_MOVEABLE)
                                 : GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!grown) return E_OUTOFMEMORY;
  store->scratch = grown;
  store->scratchSize = bytes;
  return S_OK;
}

// Empties the stream as well as rewinding it; otherwise a short record would keep the tail of a
// longer one before it.
HRESULT ResetStaging(UndoStore* store) {
  ULARGE_INTEGER zero{};
  LARGE_INTEGER start{};
  HRESULT hr = store->staging->SetSize(zero);
  if (SUCCEEDED(hr)) hr = store->staging->Seek(start, STREAM_SEEK_SET, nullptr);
  return hr;
}

// Serialises the object the template names into the file at its position;
// `length` gets the bytes the record takes there.
HRESULT WriteRecord(UndoStore* store, UndoStepFile* file, UndoItemHeader item, uint32_t* length) {
  *length = 0;
  const UndoRecordTag* kind = UndoRecords_Find(item.tag);
  // An unknown tag is refused before a byte reaches the file.
  if (!kind) return E_UNEXPECTED;
  HRESULT hr = ResetStaging(store);
  if (FAILED(hr)) return hr;
  hr = kind->write(store, &item, store->staging);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  ULONG bytes = 0;
  store->staging->GetBuffer(&data, &bytes);
  const uint8_t* payload = static_cast<const uint8_t*>(data);
  uint32_t stored = bytes;
  item.payloadSize = bytes;
  uint8_t* packed = nullptr;
  if (bytes > 0) {
    // The scratch block is made large enough for the worst case first, so the compressor cannot
    // run out of room on data that does not shrink.
    hr = GrowScratch(store, UndoCompress_Bound(bytes));
    if (FAILED(hr)) return hr;
    packed = static_cast<uint8_t*>(GlobalLock(store->scratch));
    size_t written = 0;
    // The packed form is kept only when it is smaller. If 1000 bytes pack to 400, payloadSize
    // becomes 1000 plus the compressed flag and 400 bytes are stored; if they pack to 1000 or
    // more, or the block cannot be locked, the raw bytes go out without the flag.
    if (packed && UndoCompress(payload, bytes, packed, store->scratchSize, &written) == S_OK && written < bytes) {
      item.payloadSize = bytes | kUndoPayloadCompressed;
      stored = static_cast<uint32_t>(written);
      payload = packed;
    }
  }
  // Counts the stored bytes, not the plain ones; ApplyRecord subtracts the same bias to learn how
  // much to read.
  item.size = stored + kUndoItemSizeBias;
  hr = UndoStepFile_Write(file, &item, sizeof(item));
  if (SUCCEEDED(hr)) hr = UndoStepFile_Write(file, payload, stored);
  // A record with an odd size gets one zero byte after it. The size field does not count that
  // byte, so walking the file must go by UndoItem_FileLength and not by the size alone.
  if (SUCCEEDED(hr) && (item.size & 1)) {
    const uint8_t pad = 0;
    hr = UndoStepFile_Write(file, &pad, 1);
  }
  // Unlocked only after the write, because payload may point into this block.
  if (packed) GlobalUnlock(store->scratch);
  if (SUCCEEDED(hr)) *length = UndoItem_FileLength(item);
  return hr;
}

HRESULT AppendRecord(UndoStore* store, UndoStepFile* file, const UndoItemHeader& item) {
  if (!file->stepOpen) return E_FAIL;
  if (!(file->flags & kUndoFileOpen) || !file->stream) return QZ_E_FILEMISSING;
  // The position is computed anew for each record: past the step's header and the bytes already
  // counted.
  HRESULT hr = UndoStepFile_Seek(file, file->writeOffset + kUndoStepHeaderSize + file->byteTotal);
  if (FAILED(hr)) return hr;
  uint32_t length = 0;
  hr = WriteRecord(store, file, item, &length);
  if (FAILED(hr)) return hr;
  // Total and count move on only after the whole record is written. A record that fails halfway is
  // thus not part of the step, and the next one is written over it.
  file->byteTotal += length;
  ++file->header.recordCount;
  return S_OK;
}

// Reads the stored record at the offset and lets its kind apply it.
HRESULT ApplyRecord(UndoStore* store, UndoStepFile* file, const StoredRecord& record) {
  const UndoRecordTag* kind = UndoRecords_Find(record.header.tag);
  if (!kind) return E_UNEXPECTED;
  const UndoItemHeader& item = record.header;
  // The header was read when the records were collected, so only the payload is read here.
  HRESULT hr = UndoStepFile_Seek(file, record.offset + kUndoItemHeaderSize);
  if (FAILED(hr)) return hr;
  // This cannot wrap below zero: both functions that collect records reject a size smaller than
  // the bias.
  const uint32_t stored = item.size - kUndoItemSizeBias;
  const uint32_t plain = item.payloadSize & ~kUndoPayloadCompressed;
  hr = ResetStaging(store);
  if (FAILED(hr)) return hr;
  if (stored > 0) {
    hr = GrowScratch(store, stored);
    if (FAILED(hr)) return hr;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(store->scratch));
    if (!bytes) return E_OUTOFMEMORY;
    hr = UndoStepFile_Read(file, bytes, stored);
    // A plain size the stored bytes do not give is refused before it is allocated.
    size_t decoded = 0;
    if (SUCCEEDED(hr) && (item.payloadSize & kUndoPayloadCompressed) &&
        (FAILED(UndoDecompress_Measure(bytes, stored, &decoded)) || decoded != plain))
      hr = QZ_E_SHORTRECORD;
    if (SUCCEEDED(hr) && (item.payloadSize & kUndoPayloadCompressed)) {
      ULARGE_INTEGER size;
      size.QuadPart = plain;
      // The stream is sized first and its buffer fetched afterwards, so the data can be unpacked
      // straight into it without a second copy.
      hr = store->staging->SetSize(size);
      void* target = nullptr;
      if (SUCCEEDED(hr)) store->staging->GetBuffer(&target, nullptr);
      size_t produced = 0;
      if (SUCCEEDED(hr))
        hr = target ? UndoDecompress(bytes, stored, static_cast<uint8_t*>(target), plain, &produced) : E_OUTOFMEMORY;
      if (SUCCEEDED(hr) && produced != plain) hr = E_FAIL;
    } else if (SUCCEEDED(hr)) {
      hr = store->staging->Write(bytes, stored, nullptr);
    }
    GlobalUnlock(store->scratch);
    if (FAILED(hr)) return hr;
  }
  LARGE_INTEGER start{};
  // After a raw write the position is at the end, while the restore function has to read from the
  // start. A record with no stored bytes arrives here too and is restored from an empty stream.
  store->staging->Seek(start, STREAM_SEEK_SET, nullptr);
  return kind->restore(store, item, store->staging, (item.payloadSize & kUndoPayloadCompressed) ? plain : stored);
}

// Puts back what a transfer that failed midway changed: the destination's
// open step holds, for every record applied so far (and the one that
// failed), the object as it stood before; they are applied newest first.
void RestoreFromOpenStep(UndoStore* store, UndoStepFile* file) {
  if (!file->stepOpen) return;
  std::vector<StoredRecord> written;
  uint32_t at = file->writeOffset + kUndoStepHeaderSize;
  const uint32_t end = at + file->byteTotal;
  try {
    // Collects what can be read and stops quietly at the first damaged header. The length is
    // compared with the room left instead of being added to the offset, so a huge value cannot
    // wrap past the check.
    for (uint32_t i = 0; i < file->header.recordCount && at < end; ++i) {
      StoredRecord record{};
      record.offset = at;
      if (FAILED(UndoStepFile_Seek(file, at)) || FAILED(UndoStepFile_Read(file, &record.header, sizeof(record.header))))
        break;
      const uint32_t length = UndoItem_FileLength(record.header);
      if (record.header.size < kUndoItemSizeBias || length > end - at) break;
      written.push_back(record);
      at += length;
    }
  } catch (const std::bad_alloc&) {
  }
  // Results are ignored on purpose of going on: one record that fails does not keep the older ones
  // from being put back.
  for (size_t i = written.size(); i-- > 0;) ApplyRecord(store, file, written[i]);
}

// The records of the newest step of the file, first to last, and their change mask.
HRESULT ReadTopStepRecords(UndoStepFile* file, std::vector<StoredRecord>* records, uint32_t* mask) {
  records->clear();
  *mask = 0;
  // While a step is open, file->header counts the records of that unfinished step, so the newest
  // complete step cannot be read through it.
  if (file->stepCount <= 0 || file->stepOpen) return E_FAIL;
  const UndoStepHeader& step = file->header;
  const uint32_t first = file->newestStart + kUndoStepHeaderSize;
  const uint32_t end = step.end;
  // The step lies inside the file: no record size is taken beyond its end.
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file->file, &fileSize) || end < first || end > fileSize.QuadPart) return QZ_E_SHORTRECORD;
  // Checked before the reserve below: a damaged count cannot ask for more entries than the step
  // has room for headers.
  if (step.recordCount > (end - first) / kUndoItemHeaderSize) return QZ_E_SHORTRECORD;
  uint32_t at = first;
  try {
    records->reserve(step.recordCount);
    for (uint32_t i = 0; i < step.recordCount; ++i) {
      StoredRecord record{};
      record.offset = at;
      HRESULT hr = UndoStepFile_Seek(file, at);
      if (SUCCEEDED(hr)) hr = UndoStepFile_Read(file, &record.header, sizeof(record.header));
      if (FAILED(hr)) return hr;
      if (record.header.size < kUndoItemSizeBias) return QZ_E_SHORTRECORD;
      const uint32_t length = UndoItem_FileLength(record.header);
      if (length > end - at || at + length < at) return QZ_E_SHORTRECORD;
      at += length;
      const UndoRecordTag* kind = UndoRecords_Find(record.header.tag);
      // An unknown tag adds nothing to the mask and is no error here; ApplyRecord refuses it
      // later.
      if (kind) *mask |= kind->mask;
      records->push_back(record);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The records must fill the step exactly. Bytes left over mean that the count or a size is
  // damaged.
  return at == end ? S_OK : QZ_E_SHORTRECORD;
}

}  // namespace

void UndoResults_FailWriteAfter(int writes) { g_persistenceTestHooks.failUndoWriteAfter = writes; }

bool UndoResults_ShouldFailWrite() {
  int& left = g_persistenceTestHooks.failUndoWriteAfter;
  // Counts down and fires once. Set to 3, the first two calls return false, the third true, and
  // later ones false again because the counter stays at 0. Zero or a negative value never fires.
  return left > 0 && --left == 0;
}

void UndoFiles_SetFolder(const wchar_t* folder) {
  // Cleared first, so a null, empty or overlong folder leads back to the system's folder instead
  // of keeping the earlier choice.
  g_undoFiles.chosen[0] = 0;
  if (folder && wcslen(folder) < MAX_PATH) wcscpy(g_undoFiles.chosen, folder);
}

// The result points into a global buffer; a later UndoFiles_SetFolder can change the text behind
// it.
const wchar_t* UndoFiles_GetFolder() {
  if (g_undoFiles.chosen[0]) return g_undoFiles.chosen;
  wchar_t* system = g_undoFiles.system;
  // The current directory stands in when the system names no temporary folder.
  if (!system[0] && !GetTempPathW(MAX_PATH, system)) wcscpy(system, L".");
  return system;
}

// Deletes leftover files of both kinds in the given folder, or in the current one when it is null
// or empty. S_FALSE means that at least one file could not be deleted for a reason other than
// being in use.
HRESULT UndoBuffer_DeleteStaleFiles(const wchar_t* folder) {
  if (!folder || !folder[0]) folder = UndoFiles_GetFolder();
  wchar_t base[MAX_PATH];
  // Leaves room for the slash added below and the terminator.
  if (wcslen(folder) >= MAX_PATH - 1) return E_INVALIDARG;
  wcscpy(base, folder);
  if (!QzAddSlashToPathName(base, MAX_PATH)) return E_INVALIDARG;
  HRESULT result = S_OK;
  for (const wchar_t* prefix : {kUndoFilePrefix, kRedoFilePrefix}) {
    const std::wstring pattern = std::wstring(base) + prefix + kStaleFilePattern;
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW(pattern.c_str(), &found);
    if (walk == INVALID_HANDLE_VALUE) continue;
    do {
      // In a do-while loop, continue jumps to the condition, so the walk still moves on to the
      // next file.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::wstring path = std::wstring(base) + found.cFileName;
      // A live instance holds its files open without sharing: those stay.
      if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_SHARING_VIOLATION) result = S_FALSE;
    } while (FindNextFileW(walk, &found));
    FindClose(walk);
  }
  return result;
}

UndoStore* UndoBuffer_Store(QZPROJECT* project) {
  return project && project->undoBuffer ? project->undoBuffer->store : nullptr;
}

// The project gets its buffer only when the stream, the scratch block and both files exist; on a
// failure everything made so far is released and undoBuffer stays null. The pointer is overwritten
// at the start, so an earlier buffer has to be freed with UndoStore_Free before.
HRESULT UndoStore_Create(QZPROJECT* project, const UndoSettings* /*settings*/) {
  if (!project) return E_POINTER;
  project->undoBuffer = nullptr;
  auto* buffer = new (std::nothrow) UndoBuffer();
  auto* store = new (std::nothrow) UndoStore();
  if (!buffer || !store) {
    delete buffer;
    delete store;
    return E_OUTOFMEMORY;
  }
  buffer->project = project;
  buffer->store = store;
  store->project = project;
  HRESULT hr = QzMemoryBufferStream_Create(&store->staging);
  if (SUCCEEDED(hr)) hr = GrowScratch(store, kFirstScratchSize);
  const wchar_t* folder = UndoFiles_GetFolder();
  if (SUCCEEDED(hr)) hr = UndoStepFile_Create(&store->undo, project, kUndoFileUndo, folder, kUndoFilePrefix);
  if (SUCCEEDED(hr)) hr = UndoStepFile_Create(&store->redo, project, kUndoFileRedo, folder, kRedoFilePrefix);
  if (FAILED(hr)) {
    UndoStepFile_Destroy(&store->undo);
    UndoStepFile_Destroy(&store->redo);
    if (store->staging) store->staging->Release();
    if (store->scratch) GlobalFree(store->scratch);
    delete store;
    delete buffer;
    return hr;
  }
  project->undoBuffer = buffer;
  buffer->stamp.Set(0);
  return S_OK;
}

// Can be called twice: the pointer is cleared at the end, and a project without a buffer counts as
// success.
HRESULT UndoStore_Free(QZPROJECT* project) {
  if (!project || !project->undoBuffer) return S_OK;
  UndoBuffer* buffer = project->undoBuffer;
  if (UndoStore* store = buffer->store) {
    UndoStepFile_Destroy(&store->undo);
    UndoStepFile_Destroy(&store->redo);
    if (store->staging) store->staging->Release();
    if (store->scratch) GlobalFree(store->scratch);
    delete store;
  }
  delete buffer;
  project->undoBuffer = nullptr;
  return S_OK;
}

void UndoBuffer_ResetStepKeys(UndoStore* store) {
  for (auto& list : store->keys) list.clear();
  store->stepModified = FALSE;
  store->allBusesRecorded = store->mediaPoolRecorded = store->otherListsRecorded = store->eventGroupsRecorded = FALSE;
}

HRESULT UndoBuffer_ClearHistory(QZPROJECT* project) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  HRESULT hr = UndoStepFile_Clear(&store->undo);
  // The redo file is cleared even if the undo file failed; the first error is the one returned.
  HRESULT redo = UndoStepFile_Clear(&store->redo);
  if (SUCCEEDED(hr)) hr = redo;
  store->changesSinceSave = 0;
  store->newestOpCode = 0;
  // Must be set before NoteHistoryChanged, which stamps an empty history with it. With stepCounter
  // at 7, the stamp after clearing is 7 and not 0.
  store->counterAtClear = store->stepCounter;
  store->stepsOutOfStartOrder.clear();
  UndoBuffer_ResetStepKeys(store);
  Project_CaptureMuteSoloState(project);
  project->undoBuffer->opCode = 0;
  NoteHistoryChanged(store);
  return hr;
}

HRESULT UndoBuffer_BeginStep(UndoStore* store, int opCode, int stepNumber, const wchar_t* text, BOOL compact) {
  if (!store) return E_POINTER;
  // Steps do not nest: the open one has to be ended first.
  if (store->undo.stepOpen) return E_FAIL;
  wchar_t stepText[kUndoStepTextMax + 1];
  UndoStepText_Build(opCode, text, compact, stepText, kUndoStepTextMax + 1);
  const HRESULT hr = UndoStepFile_BeginStep(&store->undo, static_cast<uint32_t>(opCode),
                                            static_cast<uint32_t>(stepNumber), stepText);
  // A number in this set means that the project already had events out of start order when the
  // edit began. UndoBuffer_TransferTopStep then does not take such disorder for damage after
  // applying the step. The erase drops an entry left by an earlier step with the same number.
  if (SUCCEEDED(hr) && !ProjectFile_EventsInStartOrder(store->project))
    store->stepsOutOfStartOrder.insert(static_cast<uint32_t>(stepNumber));
  else
    store->stepsOutOfStartOrder.erase(static_cast<uint32_t>(stepNumber));
  return hr;
}

HRESULT UndoBuffer_AddRecord(UndoStore* store, const UndoItemHeader& item) {
  if (!store) return E_POINTER;
  if (!store->undo.stepOpen) return E_FAIL;
  // The record is serialised from the live project, so the read lock has to last until it is
  // written.
  ProjectLockGuard lock(store->project, QZLOCK_READ);
  return AppendRecord(store, &store->undo, item);
}

HRESULT UndoBuffer_EndStep(UndoStore* store) {
  if (!store) return E_POINTER;
  HRESULT hr = UndoStepFile_EndStep(&store->undo);
  if (SUCCEEDED(hr)) {
    store->newestOpCode = static_cast<int>(store->undo.header.opCode);
    NoteHistoryChanged(store);
  }
  return hr;
}

// Forgets the newest step without applying it: the project keeps what the edit did.
// UndoBuffer_RollbackTopStep is the variant that takes the edit back.
HRESULT UndoBuffer_DropTopStep(UndoStore* store) {
  if (!store) return E_POINTER;
  HRESULT hr = UndoStepFile_RemoveTopStep(&store->undo);
  if (SUCCEEDED(hr)) NoteHistoryChanged(store);
  return hr;
}

// Takes the newest step back without writing an inverse, so it cannot be redone. If a record fails
// to apply, the step stays in the undo file.
HRESULT UndoBuffer_RollbackTopStep(UndoStore* store) {
  if (!store) return E_POINTER;
  std::vector<StoredRecord> records;
  uint32_t mask = 0;
  HRESULT hr = ReadTopStepRecords(&store->undo, &records, &mask);
  if (FAILED(hr)) return hr;
  InterlockedOr(&Undo_ProgramState, kUndoStateRollingBack);
  const StoredRecord* counters = nullptr;
  // Walks from the last record to the first, because a later record may rest on the state an
  // earlier one describes. With three records the order is 2, 1, 0.
  for (size_t i = records.size(); i-- > 0 && SUCCEEDED(hr);) {
    if (records[i].header.tag == kTagCounters)
      counters = &records[i];
    else
      hr = ApplyRecord(store, &store->undo, records[i]);
  }
  // Restoring objects may draw identities: the counters go back last.
  if (SUCCEEDED(hr) && counters) hr = ApplyRecord(store, &store->undo, *counters);
  InterlockedAnd(&Undo_ProgramState, ~kUndoStateRollingBack);
  store->lastMask = mask;
  if (FAILED(hr)) return hr;
  hr = UndoStepFile_RemoveTopStep(&store->undo);
  NoteHistoryChanged(store);
  return hr;
}

// Moves the newest step from source to destination, in either direction. A QZ_S_UNDOHELD result
// comes before the project or the destination is touched, with the reason set in source->flags, so
// the call can be repeated once the obstacle is gone. S_FALSE means there was no step to move.
HRESULT UndoBuffer_TransferTopStep(UndoStore* store, UndoStepFile* source, UndoStepFile* destination,
                                   uint32_t* mask) {
  if (mask) *mask = 0;
  if (!store || !source || !destination) return E_POINTER;
  if (source->stepCount <= 0) return S_FALSE;
  if (source->header.opCode == kRecordingOpCode && store->recordingAtJobStart) {
    source->flags |= kUndoHoldRecording;
    return QZ_S_UNDOHELD;
  }
  std::vector<StoredRecord> records;
  uint32_t stepMask = 0;
  HRESULT hr = ReadTopStepRecords(source, &records, &stepMask);
  if (FAILED(hr)) return hr;
  if (mask) *mask = stepMask;
  const bool mixerRunning = HostMixer_IsMixerRunning() != FALSE;
  // Once kUndoHoldGraphDown is set, a running mixer no longer holds the step.
  if (mixerRunning && (stepMask & kMaskMixerRunning) && !(source->flags & kUndoHoldGraphDown)) {
    source->flags |= kUndoHoldMixerRunning;
    return QZ_S_UNDOHELD;
  }
  QZPROJECT* project = store->project;
  if ((stepMask & kMaskPendingMixer) && project->mixerStateWord) {
    // With the graph already down for this job the running mixer no longer
    // reads the buses: the pending changes are applied, the graph stays down.
    const bool graphDown = (source->flags & kUndoHoldGraphDown) != 0;
    // Reads as: mixer running and graph not down gives kUndoHoldMixerRunning, anything else
    // kUndoHoldPendingMixer. A mask of 0x100 with the mixer running and the graph up thus asks for
    // the first.
    source->flags |= mixerRunning && !graphDown ? kUndoHoldMixerRunning : kUndoHoldPendingMixer;
    return QZ_S_UNDOHELD;
  }
  // Tracks added, removed or reordered: the preview's outputs are held
  // first (until the job's end), so that none renders a track meanwhile.
  if (!(source->flags & (kUndoHoldMixerRunning | kUndoHoldGraphDown | kUndoHoldOutputsHeld)) &&
      (stepMask & kMaskTrackOrder)) {
    source->flags |= kUndoHoldTrackChange;
    return QZ_S_UNDOHELD;
  }
  // A copy, not a reference: removing the step from the source changes that header, and the step
  // number is still needed afterwards.
  const UndoStepHeader step = source->header;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The project the step's inverse gives back.
  const bool inOrderBefore = ProjectFile_EventsInStartOrder(project);
  // Remembers the length of the list, so that a failure can cut off what this step added.
  const size_t deferredBefore = store->deferredChannelParts.size();
  hr = UndoStepFile_BeginStep(destination, step.opCode, step.stepNumber, step.text);
  if (FAILED(hr)) return hr;
  InterlockedOr(&Undo_ProgramState, kUndoStateJobRunning);
  // The counters as the edit left them: restoring objects may draw identities.
  const int64_t identities = project->eventIdentityCounter, prerendered = project->prerenderedCounter;
  const StoredRecord* counters = nullptr;
  for (size_t i = records.size(); i-- > 0 && SUCCEEDED(hr);) {
    UndoItemHeader inverse = records[i].header;
    const UndoRecordTag* kind = UndoRecords_Find(inverse.tag);
    // Going the other way, an added object is a removed one and the reverse, so kinds that ask for
    // it swap the two. Other sub-kinds pass unchanged.
    if (kind && kind->swapsSubKind && (inverse.subKind == kUndoRemoved || inverse.subKind == kUndoAdded))
      inverse.subKind = inverse.subKind == kUndoRemoved ? kUndoAdded : kUndoRemoved;
    // These belong to the old payload; WriteRecord fills them in again for the new one.
    inverse.size = inverse.payloadSize = 0;
    if (inverse.tag == kTagCounters) {
      const int64_t nowIdentities = project->eventIdentityCounter, nowPrerendered = project->prerenderedCounter;
      // The counters are set back just while their inverse is written. If the identity counter was
      // 50 on entry and restoring objects raised it to 53, the inverse stores 50 and the live
      // value returns to 53 until the step's own counters are applied last.
      project->eventIdentityCounter = identities;
      project->prerenderedCounter = prerendered;
      hr = AppendRecord(store, destination, inverse);
      project->eventIdentityCounter = nowIdentities;
      project->prerenderedCounter = nowPrerendered;
      counters = &records[i];
      continue;
    }
    // The inverse has to be written first: applying the record overwrites the very state it saves.
    hr = AppendRecord(store, destination, inverse);
    if (SUCCEEDED(hr)) hr = ApplyRecord(store, source, records[i]);
  }
  if (SUCCEEDED(hr) && counters) hr = ApplyRecord(store, source, *counters);
  // A step gives back the project its edit began on: one whose records leave
  // a track out of start order where that project was not is damaged.
  if (SUCCEEDED(hr) && !store->stepsOutOfStartOrder.count(step.stepNumber) && !ProjectFile_EventsInStartOrder(project))
    hr = QZ_E_SHORTRECORD;
  // A record that does not apply (a damaged file) leaves the project as it was.
  if (FAILED(hr)) {
    // Needs the destination's step still open, so it runs before the step is ended or abandoned.
    // The counters are set after it, since putting objects back may change them again.
    RestoreFromOpenStep(store, destination);
    project->eventIdentityCounter = identities;
    project->prerenderedCounter = prerendered;
    // Channel parts of the step that did not apply wait no longer.
    store->deferredChannelParts.resize(std::min(store->deferredChannelParts.size(), deferredBefore));
  }
  InterlockedAnd(&Undo_ProgramState, ~kUndoStateJobRunning);
  // The destination's step is closed before the source's is removed, so that there is no moment
  // when neither file holds it.
  if (SUCCEEDED(hr)) hr = UndoStepFile_EndStep(destination);
  if (SUCCEEDED(hr)) hr = UndoStepFile_RemoveTopStep(source);
  if (FAILED(hr)) {
    UndoStepFile_AbandonStep(destination);
    return hr;
  }
  // The entry now describes the step for its next move. If the project was in order before this
  // undo, the number is erased, and a redo has to end in order again.
  if (inOrderBefore)
    store->stepsOutOfStartOrder.erase(step.stepNumber);
  else
    store->stepsOutOfStartOrder.insert(step.stepNumber);
  // A signed distance: from 0, an undo gives -1 and its redo 0 again.
  store->changesSinceSave += source == &store->undo ? -1 : 1;
  store->changed = TRUE;
  // Taken from the undo file in both directions, after the move, so it names the step that the
  // next undo would take.
  store->newestOpCode = store->undo.stepCount > 0 ? static_cast<int>(store->undo.header.opCode) : 0;
  store->lastMask = stepMask;
  NoteHistoryChanged(store);
  return S_OK;
}

int32_t UndoBuffer_GetStepCount(const UndoStepFile* file) { return file ? file->stepCount : 0; }

int32_t UndoBuffer_GetTotalStepCount(const UndoStore* store) {
  return store ? store->undo.stepCount + store->redo.stepCount : 0;
}

HRESULT UndoBuffer_GetLastOpCode(const UndoStore* store, int* opCode) {
  if (!store || !opCode) return E_POINTER;
  if (store->undo.stepCount <= 0) return E_FAIL;
  *opCode = static_cast<int>(store->undo.header.opCode);
  return S_OK;
}

HRESULT UndoBuffer_ReadStepText(UndoStepFile* file, int32_t index, wchar_t* buffer, int32_t size) {
  return UndoStepFile_ReadStepText(file, index, buffer, size);
}

namespace {

// Sorts operation codes into groups whose steps may be joined; 0 means that the code joins
// nothing, not even itself.
int CoalesceClass(int code) {
  if (code >= 172 && code <= 198) return 1;
  if (code >= 601 && code <= 632) return 2;
  if (code >= 633 && code <= 664) return 3;
  if (code == 1088 || code == 1089) return 5;
  if (code == 1090) return 6;
  if (code == 1091) return 7;
  return 0;
}

// Codes join within one class, and classes 1 and 2 also join each other. So 180 and 610 join, 610
// and 640 (classes 2 and 3) do not, and 50 with 50 does not, as both are class 0.
bool MayJoin(int newest, int code) {
  const int a = CoalesceClass(newest), b = CoalesceClass(code);
  if (a == 0 || b == 0) return false;
  return a == b || (a == 1 && b == 2) || (a == 2 && b == 1);
}

// Lists the first two keys of every record in file order, with the third field 0; an object
// recorded twice appears twice. On success the caller owns the array and frees it with delete[].
// Otherwise the outputs are left alone.
HRESULT ReadObjects(UndoStore* store, UndoObjectEntry** objects, int32_t* count) {
  std::vector<StoredRecord> records;
  uint32_t mask = 0;
  HRESULT hr = ReadTopStepRecords(&store->undo, &records, &mask);
  if (FAILED(hr)) return hr;
  if (records.empty()) return S_FALSE;
  auto* array = new (std::nothrow) UndoObjectEntry[records.size()];
  if (!array) return E_OUTOFMEMORY;
  for (size_t i = 0; i < records.size(); ++i)
    array[i] = UndoObjectEntry{static_cast<int32_t>(records[i].header.key[0]),
                               static_cast<int32_t>(records[i].header.key[1]), 0};
  *objects = array;
  *count = static_cast<int32_t>(records.size());
  return S_OK;
}

}  // namespace

HRESULT UndoBuffer_ReadLastStepObjects(UndoStore* store, int opCode, UndoObjectEntry** objects, int32_t* count) {
  if (objects) *objects = nullptr;
  if (count) *count = 0;
  if (!store || !objects || !count) return E_POINTER;
  if (store->undo.stepCount <= 0 || store->undo.stepOpen) return S_FALSE;
  // The newest step need not have the same code, only one that MayJoin accepts. S_FALSE with null
  // and 0 in the outputs tells the caller that there is nothing to join.
  if (!MayJoin(static_cast<int>(store->undo.header.opCode), opCode)) return S_FALSE;
  return ReadObjects(store, objects, count);
}

HRESULT UndoBuffer_ReadLastStepObjectsForOp(UndoStore* store, int opCode, UndoObjectEntry** objects,
                                            int32_t* count) {
  if (objects) *objects = nullptr;
  if (count) *count = 0;
  if (!store || !objects || !count) return E_POINTER;
  if (store->undo.stepCount <= 0 || store->undo.stepOpen) return S_FALSE;
  // Needs the very same code and ignores the classes, so it also works for codes that
  // UndoBuffer_ReadLastStepObjects turns down.
  if (static_cast<int>(store->undo.header.opCode) != opCode) return S_FALSE;
  return ReadObjects(store, objects, count);
}

HRESULT UndoBuffer_ReadLastStepObjectsOfTag(UndoStore* store, int opCode, uint32_t tag, UndoObjectEntry** objects,
                                            int32_t* count) {
  if (objects) *objects = nullptr;
  if (count) *count = 0;
  if (!store || !objects || !count) return E_POINTER;
  if (store->undo.stepCount <= 0 || store->undo.stepOpen) return S_FALSE;
  if (static_cast<int>(store->undo.header.opCode) != opCode) return S_FALSE;
  std::vector<StoredRecord> records;
  uint32_t mask = 0;
  HRESULT hr = ReadTopStepRecords(&store->undo, &records, &mask);
  if (FAILED(hr)) return hr;
  // The records that remain keep their file order; if none has the tag, the answer is S_FALSE and
  // not an empty array.
  records.erase(std::remove_if(records.begin(), records.end(), [tag](const StoredRecord& r) { return r.header.tag != tag; }),
                records.end());
  if (records.empty()) return S_FALSE;
  // Owned by the caller on success, to be freed with delete[].
  auto* array = new (std::nothrow) UndoObjectEntry[records.size()];
  if (!array) return E_OUTOFMEMORY;
  for (size_t i = 0; i < records.size(); ++i)
    array[i] = UndoObjectEntry{static_cast<int32_t>(records[i].header.key[0]),
                               static_cast<int32_t>(records[i].header.key[1]), 0};
  *objects = array;
  *count = static_cast<int32_t>(records.size());
  return S_OK;
}

// Returns 0 when the newest undo step holds an edit cursor record and 1 otherwise, also for a null
// store or an unreadable step. The first such record wins. Any output may be null, and none is
// written when nothing is found.
int UndoBuffer_FindEditCursorRecord(UndoStore* store, uint32_t keys12[2], uint32_t* key3, uint32_t* key4) {
  std::vector<StoredRecord> records;
  uint32_t mask = 0;
  if (!store || FAILED(ReadTopStepRecords(&store->undo, &records, &mask))) return 1;
  for (const StoredRecord& r : records) {
    if (r.header.tag != kTagEditCursor) continue;
    if (keys12) keys12[0] = r.header.key[0], keys12[1] = r.header.key[1];
    if (key3) *key3 = r.header.key[2];
    if (key4) *key4 = r.header.key[3];
    return 0;
  }
  return 1;
}

HRESULT UndoBuffer_CaptureTimeStamp(UndoStore* store, CQzUndoLogicalTimeStamp* stamp) {
  if (!store || !stamp) return E_POINTER;
  // The same rule as in NoteHistoryChanged, so a stamp taken here matches the buffer's as long as
  // the history has not changed since.
  stamp->Set(store->undo.stepCount > 0 ? static_cast<int32_t>(store->undo.header.stepNumber) : store->counterAtClear);
  return S_OK;
}
