#include "interchange/open/archiveopen.h"
#include "interchange/open/openlist.h"

#include <new>
#include <string>

#include "interchange/open/openfiletype.h"
#include "interchange/open/openlisthost.h"
#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "model/services/undorecorder.h"
#include "persistence/projectsave.h"
#include "timeline/edit/addmedia.h"

namespace {

constexpr wchar_t kOpenListStepText[] = L"OpenList_OpenFiles";
constexpr wchar_t kEntryFailedFallback[] = L"The file %s could not be opened.";
constexpr int kAudioStream = 2;
constexpr int kVideoStream = 3;

// The type of a media file by its streams; the open's failure when it does not open.
// The record is found or made in the program-wide list, where the import that
// follows finds it again instead of opening the file a second time. A record
// made here lets its readers go, unless the list opens it next (its import
// takes the record with its readers open, as the import road leaves them).
int TypeByStreams(const wchar_t* path, bool opensNext, HRESULT* status) {
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  HRESULT hr = E_FAIL;
  if (global && SUCCEEDED(global->FindByPath(path, &media)) && media) {
    HRESULT last = S_OK;
    hr = SUCCEEDED(media->GetLastError(&last, nullptr, 0)) ? last : S_OK;
  } else {
    media = nullptr;
    int added = 0;
    hr = global ? global->FindOrCreate(path, nullptr, &media, 0, &added, 0) : E_FAIL;
    if (SUCCEEDED(hr) && media && added && !opensNext) Media_ReleaseReaders(media, TRUE);
  }
  int type = OPENTYPE_FILE;
  if (SUCCEEDED(hr) && media) {
    const bool audio = media->GetStreamOfType(kAudioStream, 0) != nullptr;
    const bool video = media->GetStreamOfType(kVideoStream, 0) != nullptr;
    type = audio && video ? OPENTYPE_AUDIOVIDEO
           : audio        ? OPENTYPE_AUDIO
           : video        ? OPENTYPE_VIDEO
                          : OPENTYPE_MEDIA;
  }
  if (hr == QZ_E_READERLOCKED) type = OPENTYPE_MEDIA;
  if (status) *status = FAILED(hr) ? hr : S_OK;
  return type;
}

// A record the classification left open that nothing took lets its readers go.
void ReleaseUntakenReaders(const wchar_t* path) {
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (global && SUCCEEDED(global->FindByPath(path, &media)) && media && media->useCount == 0)
    Media_ReleaseReaders(media, TRUE);
}

void ClassifyEntry(OpenListEntry& e, bool opensNext = false) {
  if (e.type != OPENTYPE_FILE || FAILED(e.status)) return;
  e.type = TypeByStreams(e.path, opensNext, &e.status);
  if (e.type == OPENTYPE_FILE && SUCCEEDED(e.status)) e.status = QZ_E_NOREADER;
  if (e.type == OPENTYPE_FILE) {
    // Why a file no reader opened does not open: it is gone, a folder, or of no format we read.
    const DWORD attributes = GetFileAttributesW(e.path);
    if (attributes == INVALID_FILE_ATTRIBUTES) e.status = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY) e.status = HRESULT_FROM_WIN32(ERROR_DIRECTORY);
  }
}

// The entry that did not open, for the box that reports the list: its line
// names the file and why, as the entries of one list fail for reasons of
// their own and the box's code is the first one's.
void ReportFailed(const OpenListEntry& e, HRESULT hr) {
  const wchar_t* format = QzGetString(nullptr, IDS_OPEN_ENTRY_FAILED);
  std::wstring text = QzFormat(format && *format ? format : kEntryFailedFallback, e.path);
  // The media's own failures have no words of their code: the record's message gives them.
  const std::wstring reason = hr == QZ_E_MEDIAOPEN || hr == QZ_E_MEDIANOTFOUND ? Media_OpenFailureText(hr)
                                                                               : QzErrorHandler_CodeText(hr);
  if (!reason.empty()) text += L" " + reason;
  QzErrorHandler_DetailsAddString(hr, text.c_str());
}

HRESULT OpenMediaEntry(const OpenListEntry& e) {
  MediaAddRequest request{};
  lstrcpynW(request.path, e.path, MAX_PATH);
  request.length = -1;
  request.attached = -1;
  const HRESULT hr = TrackView_AddMediaAtCursor(&request, nullptr, -1);
  // Without a main timeline the media join the project's media.
  return hr == 1 ? OpenList_Host().AddMediaToProject(e.path) : hr;
}

// A project that did not open: the box names the file and why, the current
// project stays. With `queued` its load is queued as a job where the program
// can (*queued tells whether it was); `followed`: jobs are queued behind it.
HRESULT OpenProjectEntry(const OpenListEntry& e, BOOL* queued = nullptr, BOOL followed = TRUE) {
  const HRESULT hr =
      queued ? OpenList_Host().QueueProjectOpen(e.path, followed, queued) : OpenList_Host().OpenProject(e.path);
  if (FAILED(hr) && hr != QZ_E_CANCELLED)
    QzErrorHandler_MsgBox(OpenList_Host().Frame(), MB_ICONERROR, IDS_PROJECT_OPEN_FAILED, hr, e.path, 0);
  return hr;
}

// A media entry, or a file not classified yet, that a job opens once the
// project's load before it has run.
bool OpensByJob(const OpenListEntry& e) {
  return OpenType_IsMedia(e.type) || (e.type == OPENTYPE_FILE && SUCCEEDED(e.status));
}

// Queues the media entries behind the project's load, the first opening the
// list's undo step and the last closing it. The last queue result, S_OK
// when all are queued; an entry that could not be queued keeps why.
HRESULT QueueEntryJobs(std::vector<OpenListEntry*>& entries) {
  HRESULT result = S_OK;
  for (size_t i = 0; i < entries.size(); ++i) {
    OpenListEntry& e = *entries[i];
    if (i == 0) e.flags |= OPENF_UNDO_BEGIN;
    if (i + 1 == entries.size()) e.flags |= OPENF_UNDO_END;
    const HRESULT hr = OpenList_Host().QueueEntryOpen(e);
    if (FAILED(hr)) {
      ReportFailed(e, hr);
      e.status = hr;
    }
    result = hr;
  }
  return result;
}

// The project whose undo step holds the media that queued jobs opened, from
// the job of the list's first media entry to the job of its last (GUI thread).
QZPROJECT* g_queuedStepProject = nullptr;

}  // namespace

HRESULT OpenList_Add(OpenList** list, const wchar_t* path) {
  if (!list) return E_POINTER;
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  if (!*list) {
    *list = new (std::nothrow) OpenList;
    if (!*list) return E_OUTOFMEMORY;
  }
  OpenListEntry entry{};
  lstrcpynW(entry.path, path, MAX_PATH);
  entry.type = GetFileOpenType(path);
  std::vector<OpenListEntry>& entries = (*list)->entries;
  try {
    if (entry.type == OPENTYPE_PROJECT) {
      if (entries.empty() || entries.front().type != OPENTYPE_PROJECT)
        entries.insert(entries.begin(), entry);  // the project opens first, the media join it
    } else if (OpenType_IsTextEDL(entry.type)) {
      size_t at = 0;
      while (at < entries.size() && entries[at].type == OPENTYPE_PROJECT) ++at;
      entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
      entries.push_back(entry);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT OpenList_AddLinkedProject(OpenList** list, const wchar_t* mediaPath) {
  if (!list || !mediaPath || !mediaPath[0]) return E_INVALIDARG;
  const std::wstring linkPath = std::wstring(mediaPath) + kQzProjectLinkSuffix;
  CQzLinkProjectInfo link;
  if (FAILED(link.Init()) || FAILED(ProjectLinkRiff_LoadInfoFromFile(linkPath.c_str(), &link))) return QZ_E_NOTFOUND;
  wchar_t project[MAX_PATH];
  if (link.GetProjectPath(project, MAX_PATH) != S_OK) return E_NOTIMPL;
  const DWORD attributes = GetFileAttributesW(project);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return QZ_E_NOTFOUND;
  return OpenList_Add(list, project);
}

void OpenList_Free(OpenList* list) { delete list; }

bool OpenList_IsEmpty(const OpenList* list) { return !list || list->entries.empty(); }

uint32_t OpenList_Classify(OpenList* list) {
  uint32_t mask = 0;
  if (!list) return 0;
  for (OpenListEntry& e : list->entries) {
    ClassifyEntry(e);
    mask |= OpenType_Bit(e.type);
  }
  return mask;
}

int OpenList_ProcessType7Entries(OpenList* list) {
  if (!list) return 0;
  std::erase_if(list->entries, [](const OpenListEntry& e) { return e.type == OPENTYPE_PLUGIN; });
  return 0;
}

HRESULT OpenList_OpenFirstDirect(OpenList* list, uint32_t options) {
  if (!list) return 0;
  for (size_t i = 0; i < list->entries.size(); ++i) {
    if (list->entries[i].type != OPENTYPE_PROJECT) continue;
    const OpenListEntry entry = list->entries[i];
    list->entries.erase(list->entries.begin() + static_cast<ptrdiff_t>(i));
    if (!(options & (OPENLIST_QUEUE_PROJECT | OPENLIST_QUEUE_AFTER_PROJECT))) return OpenProjectEntry(entry);
    BOOL queued = FALSE;
    const HRESULT hr = OpenProjectEntry(entry, &queued, (options & OPENLIST_QUEUE_AFTER_PROJECT) ? TRUE : FALSE);
    list->loadQueued = list->loadQueued || queued != FALSE;
    return hr;
  }
  return 0;
}

HRESULT OpenList_OpenPaths(const wchar_t* const* paths, int count) {
  OpenList* list = nullptr;
  HRESULT hr = S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) hr = OpenList_Add(&list, paths[i]);
  if (SUCCEEDED(hr) && list) hr = OpenList_OpenFiles(list, OPENLIST_QUEUE_AFTER_PROJECT | OPENLIST_QUEUE_PROJECT);
  OpenList_Free(list);
  return hr;
}

HRESULT OpenList_OpenFiles(OpenList* list, uint32_t options) {
  if (OpenList_IsEmpty(list)) return 1;
  HRESULT result = 1;
  QZPROJECT* stepProject = nullptr;  // the project whose undo step holds the list's media
  // A project with entries after it is loaded by a job, where the caller asks so.
  const bool queueLoad = (options & OPENLIST_QUEUE_AFTER_PROJECT) && list->entries.size() > 1;
  bool asJob = false;                  // the project's load was queued: its media follow it by jobs
  std::vector<OpenListEntry*> byJob;  // queued once the walk has given every entry its place
  try {
    byJob.reserve(list->entries.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (OpenListEntry& e : list->entries) {
    if (e.type == OPENTYPE_CDTRACK) {
      // A CD track becomes the audio file extracted from it.
      const HRESULT extracted = OpenList_Host().ExtractCdTrack(e.path, MAX_PATH);
      if (extracted == QZ_E_CANCELLED) {
        e.status = extracted;
        continue;
      }
      if (SUCCEEDED(extracted)) e.type = OPENTYPE_FILE;
      else e.status = extracted;
    }
    if (asJob && OpensByJob(e)) {
      // Classified by its job, on the GUI thread once the load has run.
      byJob.push_back(&e);
      result = S_OK;
      continue;
    }
    ClassifyEntry(e, true);
    HRESULT hr;
    if (e.type == OPENTYPE_PROJECT) {
      if (stepProject) {
        UndoEnd(stepProject, FALSE);
        stepProject = nullptr;
      }
      const bool more = &e != &list->entries.back();
      if (more) {
        // Refused, the box names it at once (the list's result is of the
        // entries after it, which still open into the project open now).
        BOOL queued = FALSE;
        hr = OpenProjectEntry(e, queueLoad ? &queued : nullptr);
        if (FAILED(hr)) {
          e.status = hr;
          result = hr;
          continue;
        }
        asJob = queued != FALSE;
        list->loadQueued = list->loadQueued || asJob;
      } else if (options & OPENLIST_QUEUE_PROJECT) {
        // Refused before it was queued, the caller's box names it; a failed load's job shows its own.
        BOOL queued = FALSE;
        hr = OpenList_Host().QueueProjectOpen(e.path, FALSE, &queued);
        list->loadQueued = list->loadQueued || queued != FALSE;
      } else {
        hr = OpenList_Host().OpenProject(e.path);  // the caller's box names it
      }
    } else if (OpenType_IsMedia(e.type)) {
      // The media land in the project current now: the one a project entry before them opened.
      QZPROJECT* project = App_CurrentProject;
      if (!stepProject && project && SUCCEEDED(UndoBegin(project, kUndoOpOpenList, kOpenListStepText)))
        stepProject = project;
      hr = OpenMediaEntry(e);
      if (SUCCEEDED(hr) && stepProject) UndoMarkModified(stepProject);
      if (FAILED(hr)) ReleaseUntakenReaders(e.path);
    } else if (FAILED(e.status)) {
      hr = e.status;
    } else if (OpenType_IsTextEDL(e.type)) {
      // The list is imported into the project current now, by a job of its own.
      hr = OpenList_Host().ImportEditList(e.path, e.type);
    } else if (e.type == OPENTYPE_AAF) {
      // Its compositions become tracks of the project current now, by a job of its own.
      hr = OpenList_Host().ImportAAF(e.path);
    } else if (e.type == OPENTYPE_ARCHIVE) {
      // Its files are extracted where the user says and its project opens.
      // A failed extraction was shown by then (the box names the archive):
      // the entry ends as told, with no detail line or second box of the
      // caller's. A project of it that did not open has its detail line
      // already, and the caller's box names it, as for a project opened alone.
      BOOL openFailed = FALSE;
      const HRESULT opened = Archive_Open(e.path, &openFailed);
      if (FAILED(opened)) {
        e.status = openFailed ? opened : QZ_E_CANCELLED;
        result = e.status;
        continue;
      }
      hr = S_OK;
    } else if (e.type == OPENTYPE_TEXT || e.type == OPENTYPE_SCRIPT || e.type == OPENTYPE_PEAKFILE) {
      hr = QZ_E_NOREADER;  // known kinds nothing here opens yet
    } else {
      hr = QZ_E_OPENTYPEUNKNOWN;
    }
    if (FAILED(hr)) {
      ReportFailed(e, hr);
      e.status = hr;  // the caller's box names the first entry that did not open
    }
    result = hr;
  }
  if (stepProject) UndoEnd(stepProject, FALSE);
  if (!byJob.empty()) {
    const HRESULT queued = QueueEntryJobs(byJob);
    if (FAILED(queued)) result = queued;
  }
  return result;
}

HRESULT OpenList_OpenQueuedEntry(OpenListEntry* entry, BOOL cancelled) {
  if (!entry) return E_POINTER;
  OpenListEntry& e = *entry;
  HRESULT hr = QZ_E_CANCELLED;
  if (!cancelled) {
    QZPROJECT* project = App_CurrentProject;
    if ((e.flags & OPENF_UNDO_BEGIN) && !g_queuedStepProject && project &&
        SUCCEEDED(UndoBegin(project, kUndoOpOpenList, kOpenListStepText)))
      g_queuedStepProject = project;
    ClassifyEntry(e, true);
    if (OpenType_IsMedia(e.type)) {
      hr = OpenMediaEntry(e);
      if (SUCCEEDED(hr) && g_queuedStepProject && g_queuedStepProject == project) UndoMarkModified(project);
      if (FAILED(hr)) ReleaseUntakenReaders(e.path);
    } else {
      hr = FAILED(e.status) ? e.status : QZ_E_NOREADER;
    }
    if (FAILED(hr)) ReportFailed(e, hr);
  }
  e.status = hr;
  if ((e.flags & OPENF_UNDO_END) && g_queuedStepProject) {
    // A project replaced meanwhile went with its step.
    if (g_queuedStepProject == App_CurrentProject) UndoEnd(g_queuedStepProject, FALSE);
    g_queuedStepProject = nullptr;
  }
  return hr;
}

int OpenList_ClassifyPath(const wchar_t* path) {
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return OPENTYPE_UNKNOWN;
  OpenListEntry entry{};
  lstrcpynW(entry.path, path, MAX_PATH);
  entry.type = GetFileOpenType(path);
  ClassifyEntry(entry);
  return entry.type;
}

HRESULT OpenList_OpenPath(const wchar_t* path, uint32_t options, BOOL* loadQueued) {
  if (loadQueued) *loadQueued = FALSE;
  OpenList* list = nullptr;
  HRESULT hr = OpenList_Add(&list, path);
  if (SUCCEEDED(hr)) hr = OpenList_OpenFiles(list, options);
  if (list && loadQueued) *loadQueued = list->loadQueued ? TRUE : FALSE;
  OpenList_Free(list);
  return hr;
}
