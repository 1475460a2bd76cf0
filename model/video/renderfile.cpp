/*
 * Keeps one rendered file per project and hands it out while three things hold: its stretch covers
 * the request, the undo state equals the recorded one, and the file on disk is unchanged.
 * Obtaining a file tries the lookup first, and on a miss deletes the old file, renders and stores.
 * Storing writes the undo state into the project's stamp objects, while a lookup stamps
 * temporaries and compares. An empty path means that nothing is recorded.
 */
#include "model/video/renderfile.h"

#include "model/core/project.h"
#include "model/services/undorecorder.h"

namespace {

// The count includes the terminator, so the longest path accepted has 259 characters.
constexpr int kRenderFilePathChars = 260;
constexpr wchar_t kCompanionSuffix[] = L".qzl";

// start + length, held at the ends of the time range instead of wrapping.
int64_t EndOf(int64_t start, int64_t length) {
  int64_t end;
  // A sum can overflow only when both signs agree, so the sign of the length tells which end was
  // passed.
  if (__builtin_add_overflow(start, length, &end)) return length > 0 ? INT64_MAX : INT64_MIN;
  return end;
}

// How a stretch b relates to a stretch a (both from start and length).
int RelateStretches(int64_t aStart, int64_t aLength, int64_t bStart, int64_t bLength) {
  const int64_t aEnd = EndOf(aStart, aLength), bEnd = EndOf(bStart, bLength);
  // Containment is tested before overlap, so equal stretches give 0. With a from 100 to 200, b
  // from 200 to 250 touches and gives 5, while b from 201 on gives 3.
  if (bStart >= aStart && bEnd <= aEnd) return 0;  // b inside a
  if (bStart <= aStart && bEnd >= aEnd) return 1;  // b covers a
  if (bEnd >= aStart && aEnd >= bStart) return bStart >= aStart ? 5 : 4;  // overlaps or touches
  if (bEnd >= aStart && aEnd < bStart) return 3;   // b after a
  return 2;                                        // b before a
}

bool ReadIdentity(const wchar_t* path, uint64_t* size, FILETIME* time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  *size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  *time = data.ftLastWriteTime;
  return true;
}

// The file is still the one that was recorded: it exists, is not empty and,
// when its identity was recorded, has the same size and time.
bool FileIsIntact(const QZCACHEDRENDER& cached) {
  uint64_t size = 0;
  FILETIME time{};
  if (!ReadIdentity(cached.path, &size, &time) || size == 0) return false;
  if (!cached.identityKnown) return true;
  return size == cached.fileSize && CompareFileTime(&time, &cached.fileTime) == 0;
}

void DeleteWithCompanion(const wchar_t* path) {
  DeleteFileW(path);
  // The longest path, the four characters of the suffix and the terminator need 264 places; 268
  // are there.
  wchar_t companion[kRenderFilePathChars + 8];
  lstrcpynW(companion, path, kRenderFilePathChars);
  lstrcatW(companion, kCompanionSuffix);
  DeleteFileW(companion);
}

}  // namespace

HRESULT CachedRender_Store(QZPROJECT* project, int64_t start, int64_t length, const wchar_t* path) {
  if (!project || !path) return E_POINTER;
  // Without these objects the undo state could not be recorded, and no later lookup could match
  // it.
  if (!project->undoBuffer || !project->cachedRenderStamp || !project->muteSoloState) return E_UNEXPECTED;
  const int chars = lstrlenW(path);
  if (chars == 0 || chars >= kRenderFilePathChars || length < 0) return E_INVALIDARG;
  uint64_t size = 0;
  FILETIME time{};
  if (!ReadIdentity(path, &size, &time)) {
    // A directory is refused without a failing system call, so the last error may be 0. That would
    // convert to S_OK, hence the substitute.
    DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error ? error : ERROR_FILE_NOT_FOUND);
  }
  // Stamp first: a failure leaves the record as it was.
  CQzUndoLogicalTimeStamp stamp;
  CQzUndoMuteSoloState muteSolo;
  HRESULT hr = UndoBuffer_StampRender(project->undoBuffer, &stamp, &muteSolo);
  if (FAILED(hr)) return hr;
  QZCACHEDRENDER& cached = project->cachedRender;
  // Recording the same path again must not delete the file that was just rendered to it. The
  // comparison ignores case, as Windows file names usually do.
  if (cached.path[0] && lstrcmpiW(cached.path, path) != 0) DeleteWithCompanion(cached.path);
  lstrcpynW(cached.path, path, kRenderFilePathChars);
  cached.start = start;
  cached.length = length;
  cached.identityKnown = 1;
  cached.fileSize = size;
  cached.fileTime = time;
  return UndoBuffer_StampRender(project->undoBuffer, project->cachedRenderStamp, project->muteSoloState);
}

const wchar_t* Project_GetCachedRenderFile(QZPROJECT* project, int64_t start, int64_t length, int64_t* startOut,
                                           int64_t* lengthOut) {
  if (!project || !project->undoBuffer || !project->cachedRenderStamp || !project->muteSoloState) return nullptr;
  QZCACHEDRENDER& cached = project->cachedRender;
  if (!cached.path[0] || length < 0) return nullptr;
  CQzUndoLogicalTimeStamp stamp;
  CQzUndoMuteSoloState muteSolo;
  if (FAILED(UndoBuffer_StampRender(project->undoBuffer, &stamp, &muteSolo))) return nullptr;
  // With 100 to 200 recorded, a request for 150 to 200 is covered and one for 150 to 201 is not. A
  // miss here or in the undo state keeps the file, since a later request may match it.
  const bool covers = cached.start <= start && EndOf(start, length) <= EndOf(cached.start, cached.length);
  if (!covers || !UndoLogicalState_Equals(stamp, muteSolo, *project->cachedRenderStamp, *project->muteSoloState))
    return nullptr;
  if (!FileIsIntact(cached)) {
    Project_DeleteCachedRenderFile(project);  // missing or changed on disk: never used again
    return nullptr;
  }
  if (startOut) *startOut = cached.start;
  if (lengthOut) *lengthOut = cached.length;
  // Points into the project's record, so a later store or delete changes the text under the
  // caller; copy it to keep it.
  return cached.path;
}

HRESULT Project_DeleteCachedRenderFile(QZPROJECT* project) {
  if (!project) return 0;
  QZCACHEDRENDER& cached = project->cachedRender;
  if (cached.path[0]) {
    if (GetFileAttributesW(cached.path) != INVALID_FILE_ATTRIBUTES) DeleteWithCompanion(cached.path);
    cached.path[0] = 0;
  }
  // This part also runs when no path was recorded, so the record ends up empty either way.
  cached.start = 0;
  cached.length = 0;
  cached.identityKnown = 0;
  cached.fileSize = 0;
  cached.fileTime = {};
  if (project->cachedRenderStamp) project->cachedRenderStamp->Set(-1);
  return 0;
}

int Project_InvalidateCachedRender(QZPROJECT* project, int64_t start, int64_t length) {
  if (!project || !project->cachedRender.path[0]) return 0;
  const int relation = RelateStretches(project->cachedRender.start, project->cachedRender.length, start, length);
  // The edit lies clear of the recorded stretch, so the file stays. An edit that just touches an
  // end does not get here and deletes it.
  if (relation == 2 || relation == 3) return relation;
  Project_DeleteCachedRenderFile(project);
  return 0;
}

HRESULT Project_ObtainCachedRenderFile(QZPROJECT* project, int64_t start, int64_t length, CachedRenderProc render,
                                       void* context, wchar_t* path, int capacity, BOOL* rebuilt) {
  if (rebuilt) *rebuilt = FALSE;
  if (!project || !render || !path) return E_POINTER;
  if (capacity <= 0 || length < 0) return E_INVALIDARG;
  path[0] = 0;
  if (const wchar_t* cached = Project_GetCachedRenderFile(project, start, length, nullptr, nullptr)) {
    if (lstrlenW(cached) >= capacity) return E_NOT_SUFFICIENT_BUFFER;
    lstrcpynW(path, cached, capacity);
    return S_OK;
  }
  // Nothing usable: the old file goes and a new one is rendered and recorded.
  Project_DeleteCachedRenderFile(project);
  wchar_t fresh[kRenderFilePathChars] = {};
  HRESULT hr = render(context, project, start, length, fresh, kRenderFilePathChars);
  if (FAILED(hr)) return hr;
  // The text was written by the callback; ending it here keeps the length checks that follow
  // inside the buffer.
  fresh[kRenderFilePathChars - 1] = 0;
  hr = CachedRender_Store(project, start, length, fresh);
  if (FAILED(hr)) return hr;
  // The file is already recorded at this point, so a second call with a larger buffer can find it
  // without rendering again.
  if (lstrlenW(fresh) >= capacity) return E_NOT_SUFFICIENT_BUFFER;
  lstrcpynW(path, fresh, capacity);
  if (rebuilt) *rebuilt = TRUE;
  return S_OK;
}

HRESULT Project_SetCachedRenderFile(QZPROJECT* p, int64_t start, int64_t length, const wchar_t* path) {
  return CachedRender_Store(p, start, length, path);
}
