// The project file reader: classifies the file, reads the project record and
// walks the top-level lists into a fresh project.
#include "persistence/projectfilereader.h"
#include "model/core/cdlayout.h"

#include <cwchar>

#include "framework/appprefs.h"
#include "framework/recordrepairs.h"
#include "kernel/fileio/qzfilehandle.h"
#include "kernel/text/qzlang.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "media/medialist.h"
#include "media/mediapersist.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/edit/mediaops.h"
#include "model/services/mediabins.h"
#include "model/storage/subrecordstream.h"
#include "persistence/chunkio.h"
#include "model/services/trimmerhistorystore.h"
#include "persistence/projectchunks.h"
#include "persistence/projectfilecheck.h"
#include "persistence/projectfilechunks.h"
#include "persistence/projectfilemixer.h"
#include "persistence/projectfolders.h"

namespace {

constexpr int kClassCurrent = 1, kClassOlder = 2, kClassOldest = 3;
constexpr int kContextOutput = 4;
constexpr uint32_t kProjectRecordHeaderSize = 136;
constexpr uint32_t kManagedFolderVersion = 0x00090000;
constexpr int64_t kMaxRecaptureBytes = 16 << 20;
constexpr int kProgressAll = 100;

int ClassOf(const GUID& form) {
  if (form == kProjectFileForm) return kClassCurrent;
  if (form == kProjectFileFormOlderA || form == kProjectFileFormOlderB) return kClassOlder;
  if (form == kProjectFileFormOlderC) return kClassOldest;
  return 0;
}

HRESULT Progress(ProjectFileReadContext& c, int percent) {
  if (!c.job) return S_OK;
  if (c.job->cancelled && c.job->cancelled(c.job->context)) return QZ_E_CANCELLED;
  if (c.job->setValue) c.job->setValue(c.job->context, percent);
  return S_OK;
}

template <typename Visit>
HRESULT Walk(ProjectFileReadContext& c, int64_t bytes, HRESULT badHeader, Visit&& visit) {
  ChunkIOListWalker walker(c.file, bytes, badHeader, QZ_E_NOTPROJECTFILE);
  ChunkIOEntry entry{};
  HRESULT hr = S_OK;
  while ((hr = walker.Next(&entry)) == S_OK) {
    hr = visit(entry);
    if (FAILED(hr)) return hr;
    hr = walker.Skip(entry);
    if (FAILED(hr)) return hr;
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Read(ProjectFileReadContext& c, const ChunkIOEntry& e, void* object, void* extra = nullptr) {
  int64_t size = e.size;
  HRESULT hr = ProjectFile_ReadChunk(c.file, c.stream, &size, e.guid, object, extra);
  return FAILED(hr) ? hr : S_OK;
}

// A list of chunks of one GUID, each read into the object.
HRESULT ReadItems(ProjectFileReadContext& c, int64_t bytes, const GUID& guid, void* object, HRESULT badHeader,
                  void* extra = nullptr) {
  return Walk(c, bytes, badHeader, [&](const ChunkIOEntry& e) {
    return !e.isList && e.guid == guid ? Read(c, e, object, extra) : S_OK;
  });
}

HRESULT ReadMedia(ProjectFileReadContext& c, int64_t bytes) {
  if (c.skipMedia) return S_OK;
  // A file no longer where it was saved (the project record gave that place)
  // moves its media's paths by the same move when they are looked for.
  QZPROJECT* p = c.project;
  p->oldBaseFolder[0] = p->newBaseFolder[0] = 0;
  if (c.path && p->path[0] && lstrcmpiW(c.path, p->path) != 0)
    MediaPath_MovedBases(p->path, c.path, p->oldBaseFolder, p->newBaseFolder, MAX_PATH);
  int64_t count = 0;
  HRESULT hr = riff64_GetNumListEntries(c.file, &count, bytes);
  if (FAILED(hr)) return QZ_E_NOTPROJECTFILE;
  int64_t index = 0;
  bool missing = false;
  hr = Walk(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) -> HRESULT {
    ++index;
    if (e.isList || e.guid != kChunkMedia) return S_OK;
    QZMEDIA* media = nullptr;
    // The stored stream settings are the user's: they replace the file's.
    HRESULT one = ChunkIO_ReadChunk(c.file, c.stream, e.size, nullptr, [&] {
      return Media_LoadFromStream(c.stream, &c.project->mediaList, &media, TRUE, TRUE, Project_IsDetached(c.project));
    });
    if (one == QZ_S_MEDIAOFFLINE) missing = true;
    if (FAILED(one)) return one;
    return Progress(c, static_cast<int>(std::min<int64_t>(kProgressAll, index * kProgressAll / std::max<int64_t>(count, 1))));
  });
  if (SUCCEEDED(hr) && missing) c.missingMedia = TRUE;
  return hr;
}

HRESULT ReadGroups(ProjectFileReadContext& c, int64_t bytes) {
  return Walk(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) -> HRESULT {
    if (e.isList || e.guid != kChunkEventGroup) return S_OK;
    QZEVENTGROUP group{};
    HRESULT hr = Read(c, e, &group);
    if (FAILED(hr)) return hr;
    group.flags = QZEVENTGROUP_DEFAULT_FLAGS;
    hr = Project_AppendEventGroup(c.project, &group);
    EventGroup_FreeMembers(&group);  // left only when the append failed
    return hr;
  });
}

// Without the recapture host the bytes are kept for the next save.
HRESULT KeepRecapture(ProjectFileReadContext& c, int64_t bytes) {
  if (Project_IsDetached(c.project) || bytes <= 0) return S_OK;
  if (bytes > kMaxRecaptureBytes) return QZ_E_RECAPTUREREAD;
  // The project's own block kind: the project frees it with the others.
  void* block = App_AllocZeroed(static_cast<size_t>(bytes));
  if (!block) return QZ_E_RECAPTUREREAD;
  if (FAILED(riff64_ReadData(c.file, block, bytes))) {
    App_FreeZeroed(block);
    return QZ_E_RECAPTUREREAD;
  }
  App_FreeZeroed(c.project->recaptureBlock);
  c.project->recaptureBlock = block;
  c.project->recaptureSize = static_cast<uint32_t>(bytes);
  return S_OK;
}

HRESULT ReadMediaSummary(ProjectFileReadContext& c, int64_t bytes) {
  HQZSUMMARY summary = nullptr;
  HRESULT hr = ReadItems(c, bytes, kListMediaSummary, &summary, S_OK);
  if (SUCCEEDED(hr)) {
    hr = ProjectFolders_ApplyFolderSummary(c.project, summary);
    if (c.idClass == kClassOlder && c.version == kManagedFolderVersion) Project_SetMediaInProjectFolders(c.project, TRUE);
  }
  QzSummary_Destroy(summary);
  return hr;
}

// The trimmer's history: each entry's record as it stands, handed to the
// trimmer's store; a record past the limit is skipped.
HRESULT ReadTrimmerHistory(ProjectFileReadContext& c, int64_t bytes) {
  constexpr int64_t kMaxRecordBytes = 64 * 1024;
  TrimmerHistoryRecords records;
  HRESULT hr = Walk(c, bytes, S_OK, [&](const ChunkIOEntry& e) -> HRESULT {
    if (e.isList || e.guid != kChunkTrimmerHistoryEntry || e.size <= 0 || e.size > kMaxRecordBytes) return S_OK;
    std::vector<uint8_t> record(static_cast<size_t>(e.size));
    if (FAILED(riff64_ReadData(c.file, record.data(), e.size))) return S_OK;
    records.push_back(std::move(record));
    return S_OK;
  });
  if (SUCCEEDED(hr)) TrimmerHistory_Unpack(c.project, records);
  return hr;
}

// A list of bin entries read into the bin: each entry list's record makes
// the entry; a bin's own entry lists follow its record.
HRESULT ReadBinEntries(ProjectFileReadContext& c, int64_t bytes, MediaBinEntry* bin, int depth) {
  if (!bin) return S_OK;
  if (depth > kChunkIOMaxDepth) return QZ_E_NOTPROJECTFILE;
  return Walk(c, bytes, S_OK, [&](const ChunkIOEntry& entryList) -> HRESULT {
    if (!entryList.isList || entryList.type != kListMediaBinEntry) return S_OK;
    MediaBinEntry* made = nullptr;
    return Walk(c, entryList.size, S_OK, [&](const ChunkIOEntry& item) -> HRESULT {
      if (!item.isList && item.guid == kChunkMediaBinEntry && !made) {
        // A damaged entry is left out with what its lists hold; the media stay in the project's list.
        return ProjectFileReader_LeaveOutIfDamaged(ChunkIO_ReadChunk(c.file, c.stream, item.size, nullptr, [&] {
          int32_t children = 0;
          return MediaBins_ReadEntry(c.stream, c.project, bin, &made, &children);
        }));
      }
      if (item.isList && item.type == kListMediaBins && made && made->kind == kMediaBinKindBin)
        return ReadBinEntries(c, item.size, made, depth + 1);
      return S_OK;
    });
  });
}

HRESULT ReadTopList(ProjectFileReadContext& c, const ChunkIOEntry& e) {
  QZPROJECT* p = c.project;
  const GUID& t = e.type;
  if (t == kListOutputFx) return ProjectFileReader_ReadChain(c, e.size, &p->videoOutputFx, p, kContextOutput);
  if (t == kListCamera) {
    // The settings first, which put the eye where the angle puts it; then
    // where the eye stood when the file was written.
    return Walk(c, e.size, S_OK, [&](const ChunkIOEntry& item) {
      return !item.isList && (item.guid == kChunkCamera || item.guid == kChunkCameraEye) ? Read(c, item, &p->camera)
                                                                                          : S_OK;
    });
  }
  if (t == kListProjectEnvelopes) return ProjectFileReader_ReadEnvelopeBlock(c, e.size, &p->envelopes);
  if (t == kListSummary) return ReadItems(c, e.size, kChunkSummary, &p->summary, S_OK);
  if (t == kListMarkers) return ReadItems(c, e.size, kChunkMarker, p->markers, S_OK);
  if (t == kListCommandMarkers) return ReadItems(c, e.size, kChunkMarker, p->commandMarkers, S_OK);
  if (t == kListKeyframeMarkers) return ReadItems(c, e.size, kChunkMarker, p->keyframeMarkers, S_OK);
  if (t == kListCDTracks) {
    // A disc takes whole sectors: entries read off them are moved onto them
    // (each one named in the error details), and the project is then not the file.
    const HRESULT hr = ReadItems(c, e.size, kChunkMarker, p->cdTracks, S_OK);
    if (SUCCEEDED(hr) && !CdLayout_CheckSectorAlignment(p->cdTracks, true, true)) Project_SetCdLayoutMovedFlag(p, TRUE);
    return hr;
  }
  if (t == kListMixer) return ProjectFileMixer_Read(c.file, c.stream, p, e.size, c.idClass);
  if (t == kListMedia) return ReadMedia(c, e.size);
  if (t == kListEventGroups) return ReadGroups(c, e.size);
  if (t == kListTracks) return ProjectFileReader_ReadTracks(c, e.size);
  if (t == kListRecapture) return KeepRecapture(c, e.size);
  if (t == kListMediaSummary) return ReadMediaSummary(c, e.size);
  if (t == kListMediaBins) return ReadBinEntries(c, e.size, p->mediaBins, 0);
  if (t == kListTrimmerHistory) return ReadTrimmerHistory(c, e.size);
  if (t == kListPrerendered) {
    ChunkPrerenderedArgs args{0};
    return Walk(c, e.size, S_OK, [&](const ChunkIOEntry& item) -> HRESULT {
      if (item.isList || item.guid != kChunkPrerendered) return S_OK;
      HRESULT hr = Read(c, item, p, &args);
      ++args.index;
      // A damaged segment is left out with the warning: its part of the
      // timeline is rendered again when it is asked for.
      return ProjectFileReader_LeaveOutIfDamaged(hr == QZ_E_UNKNOWNSIZE ? QZ_E_MALFORMED : hr);
    });
  }
  return S_OK;  // a list this version does not know
}

HRESULT ReadProjectRecord(ProjectFileReadContext& c) {
  int64_t left = c.total, size = 0;
  HRESULT hr = riff64_FindChunkHeader(c.file, kChunkProject, &size, &left);
  if (FAILED(hr)) return hr == QZ_E_CHUNKNOTFOUND || hr == QZ_E_BADCHUNK ? QZ_E_NOTPROJECTFILE : hr;
  ChunkProjectArgs args{0};
  hr = ProjectFile_ReadChunk(c.file, c.stream, &size, kChunkProject, c.project, &args);
  c.version = args.version;
  if (c.version > kProjectFileVersion) return QZ_E_NEWERVERSION;
  if (c.version == kProjectFileEarlyTestVersion) {
    const wchar_t* text = QzGetString(nullptr, IDS_EARLY_TEST_PROJECT);
    QzErrorHandler_DetailsAddString(QZ_E_OBSOLETE, text ? text : L"");
    return QZ_E_OBSOLETE;
  }
  return hr;
}

HRESULT ReadWhole(ProjectFileReadContext& c) {
  int64_t fileSize = 0;
  if (!ProjectFile_GetIdClass(c.file, &fileSize, &c.idClass)) return QZ_E_NOTPROJECTFILE;
  // Records the chunk readers repair (a damaged name, an impossible value) count as damage the user hears of.
  const int repairsBefore = RecordRepairs_Count();
  GUID form{};
  HRESULT hr = riff64_ReadFileID(c.file, &c.total, &form);
  if (FAILED(hr)) return QZ_E_NOTPROJECTFILE;
  c.project->fileKindFlags[0] = c.idClass == kClassOlder;
  c.project->fileKindFlags[1] = c.idClass == kClassOldest;
  hr = Progress(c, 0);
  if (FAILED(hr)) return hr;
  int64_t start = 0;
  hr = riff64_SaveLocation(c.file, &start);
  if (SUCCEEDED(hr)) hr = ReadProjectRecord(c);
  if (FAILED(hr)) return hr;
  hr = riff64_RestoreLocation(c.file, start);
  if (FAILED(hr)) return hr;
  // Events read back keep their stored identities: the counter stays as it was saved.
  const int64_t identityCounter = c.project->eventIdentityCounter;
  // The top level: lists by type; every plain chunk was read above or is skipped.
  ChunkIOListWalker walker(c.file, c.total, S_OK, E_FAIL);
  ChunkIOEntry entry{};
  while ((hr = walker.Next(&entry)) == S_OK) {
    if (entry.isList) {
      hr = ReadTopList(c, entry);
      if (FAILED(hr)) return hr;
    }
    hr = walker.Skip(entry);
    if (FAILED(hr)) return hr;
    hr = Progress(c, static_cast<int>((c.total - walker.Left()) * kProgressAll / std::max<int64_t>(c.total, 1)));
    if (FAILED(hr)) return hr;
  }
  if (hr == QZ_E_SHORTRECORD) return QZ_E_NOTPROJECTFILE;
  if (FAILED(hr)) return hr;
  hr = riff64_RestoreLocation(c.file, start);
  if (FAILED(hr)) return hr;
  c.project->eventIdentityCounter = identityCounter;
  ProjectFileLeftOut leftOut;
  hr = ProjectFile_LeaveOutImpossibleRecords(c.project, c.droppedTrack, &leftOut);
  if (FAILED(hr)) return hr;
  c.leftOut = leftOut.Total() + (RecordRepairs_Count() - repairsBefore);
  hr = Progress(c, kProgressAll);
  if (FAILED(hr)) return hr;
  if (c.path) lstrcpynW(c.project->path, c.path, MAX_PATH);
  return S_OK;
}

}  // namespace

HRESULT Project_ReadFile(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int, ProjectFileJob* job,
                         const wchar_t* path, BOOL* droppedTrack, DWORD* version, BOOL skipMedia) {
  if (droppedTrack) *droppedTrack = FALSE;
  if (version) *version = 0;
  if (!stream || !project) return E_POINTER;
  if (!file || file == INVALID_HANDLE_VALUE) return E_INVALIDARG;
  ProjectFileReadContext c{};
  c.file = file;
  c.stream = stream;
  c.project = project;
  c.job = job;
  c.path = path;
  c.skipMedia = skipMedia;
  const bool buffered = QzFileHandle_BeginBufferedRead(file) == S_OK;
  HRESULT hr = ReadWhole(c);
  if (buffered) QzFileHandle_EndBuffered(file);
  if (droppedTrack) *droppedTrack = c.droppedTrack;
  if (version) *version = c.version;
  if (job) job->damagedLeftOut = SUCCEEDED(hr) ? c.leftOut : 0;
  if (SUCCEEDED(hr) && c.missingMedia) {
    if (job) job->missingMedia = TRUE;
    hr = S_OK;
  }
  return hr;
}

BOOL ProjectFile_GetIdClass(HANDLE file, int64_t* size, int* idClass) {
  if (size) *size = 0;
  if (idClass) *idClass = 0;
  int64_t bytes = 0;
  GUID form{};
  if (FAILED(riff64_ReadFileID(file, &bytes, &form))) return FALSE;
  const int found = ClassOf(form);
  if (size) *size = bytes;
  if (idClass) *idClass = found;
  return found >= kClassCurrent && found <= kClassOldest;
}

BOOL ProjectFile_GetIdClassByPath(const wchar_t* path, int64_t* size, int* idClass) {
  if (size) *size = 0;
  if (idClass) *idClass = 0;
  if (!path) return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL result = ProjectFile_GetIdClass(file, size, idClass);
  CloseHandle(file);
  return result;
}

BOOL ProjectFile_IsCurrentFormat(HANDLE file) {
  int64_t total = 0;
  int idClass = 0;
  if (!ProjectFile_GetIdClass(file, &total, &idClass) || idClass != kClassCurrent) return TRUE;
  int64_t size = 0, left = total;
  if (FAILED(riff64_FindChunkHeader(file, kChunkProject, &size, &left))) return TRUE;
  uint32_t head[2] = {};
  if (size < static_cast<int64_t>(sizeof(head)) || FAILED(riff64_ReadData(file, head, sizeof(head)))) return TRUE;
  return head[0] == kProjectRecordHeaderSize && head[1] == kProjectFileVersion ? FALSE : TRUE;
}
