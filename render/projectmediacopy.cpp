#include "render/projectmediacopy.h"

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "captions/files/captionformats.h"
#include "kernel/fileio/qzfilecopy.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "render/trimmedmediacopy.h"

namespace {

constexpr int kMostNumberedNames = 10000;
constexpr int kPercentAll = 100;

std::wstring WithSlash(const wchar_t* folder) {
  std::wstring text = folder ? folder : L"";
  if (!text.empty() && text.back() != L'\\' && text.back() != L'/') text += L'\\';
  return text;
}

// The folder part of a path with its trailing backslash.
std::wstring FolderOf(const wchar_t* path) {
  std::wstring text = path;
  const size_t slash = text.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

const wchar_t* FileNameOf(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c; ++c)
    if (*c == L'\\' || *c == L'/') name = c + 1;
  return name;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  wchar_t fullA[MAX_PATH] = {}, fullB[MAX_PATH] = {};
  if (!GetFullPathNameW(a.c_str(), MAX_PATH, fullA, nullptr) || !GetFullPathNameW(b.c_str(), MAX_PATH, fullB, nullptr))
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
  return _wcsicmp(WithSlash(fullA).c_str(), WithSlash(fullB).c_str()) == 0;
}

struct CopyCall {
  const ProjectMediaCopyProgress* progress;
  int first;  // percent before this file
  int share;  // percent of this file
};

void OnCopyReport(void* data, uint64_t done, uint64_t total) {
  const CopyCall* call = static_cast<const CopyCall*>(data);
  const ProjectMediaCopyProgress* progress = call->progress;
  if (progress && progress->report && total > 0)
    progress->report(progress->context, call->first + static_cast<int>(call->share * (double(done) / double(total))));
}

BOOL OnCopyCancelled(void* data) {
  const ProjectMediaCopyProgress* progress = static_cast<const CopyCall*>(data)->progress;
  return progress && progress->cancelled && progress->cancelled(progress->context);
}

// Every take of the project that plays `from` plays `to` instead.
HRESULT ReplaceInTakes(QZPROJECT* project, QZMEDIA* from, QZMEDIA* to) {
  std::vector<QZEVENT*> events;
  std::vector<QZTAKE*> takes;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    for (int j = 0; track->events && j < track->events->count; ++j) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, j);
      bool plays = false;
      if (event->takes) {
        for (int k = 0; k < event->takes->count; ++k) {
          QZTAKE* take = *QzList_Item<QZTAKE*>(event->takes, k);
          if (take && take->media == from) takes.push_back(take), plays = true;
        }
      } else if (event->activeTake && event->activeTake->media == from) {
        takes.push_back(event->activeTake);
        plays = true;
      }
      if (plays) events.push_back(event);
    }
  }
  for (QZEVENT* event : events) {
    const HRESULT hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
    if (FAILED(hr)) return hr;
  }
  for (QZTAKE* take : takes) {
    const HRESULT hr = Take_ReplaceMedia(take, to);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The side files that travel with a media file, named after it: audio
// proxies ("<file>.qzap<n>"), caption side files (the side-file rows of the
// table of caption formats), the project link of a rendered file
// ("<file>.qzl") and the peak file (the extension replaced by ".qzk").
constexpr const wchar_t kProxySuffix[] = L".qzap";
constexpr int kMostProxies = 16;
constexpr wchar_t kPeakExtension[] = L".qzk";

std::wstring PeakFileOf(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.'), slash = path.find_last_of(L"\\/");
  const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  return (hasExtension ? path.substr(0, dot) : path) + kPeakExtension;
}

// Copies the side files of `source` that exist to the same names of
// `target`. They can all be made again from the media: one that does not
// copy (or whose name is taken) is left out, and the copy stands.
void CopySideFiles(const std::wstring& source, const std::wstring& target) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  size_t formats = 0;
  const CCLib::CaptionFormat* format = CCLib::CaptionFormats(&formats);
  for (size_t i = 0; i < formats; ++i)
    if (format[i].sideFile) pairs.emplace_back(source + format[i].extension, target + format[i].extension);
  pairs.emplace_back(source + kQzProjectLinkSuffix, target + kQzProjectLinkSuffix);
  for (int n = 0; n < kMostProxies; ++n) {
    const std::wstring suffix = kProxySuffix + std::to_wstring(n);
    pairs.emplace_back(source + suffix, target + suffix);
  }
  pairs.emplace_back(PeakFileOf(source), PeakFileOf(target));
  for (const auto& [from, to] : pairs) {
    if (GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    CopyFileW(from.c_str(), to.c_str(), TRUE);
  }
}

}  // namespace

HRESULT ProjectMediaCopy_MakeTargetName(const wchar_t* folder, const wchar_t* fileName, int counter, wchar_t* out,
                                        int capacity) {
  if (!folder || !fileName || !out) return E_POINTER;
  if (capacity <= 0 || counter < 0) return E_INVALIDARG;
  std::wstring name = fileName;
  if (counter > 0) {
    const size_t dot = name.find_last_of(L'.');
    const std::wstring number = L" - " + std::to_wstring(counter);
    if (dot == std::wstring::npos || dot == 0)
      name += number;
    else
      name.insert(dot, number);
  }
  const std::wstring full = WithSlash(folder) + name;
  if (static_cast<int>(full.size()) >= capacity || full.size() >= MAX_PATH)
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  lstrcpynW(out, full.c_str(), capacity);
  return S_OK;
}

HRESULT ProjectMediaCopy_Plan(QZPROJECT* project, const wchar_t* folder, std::vector<ProjectMediaCopyItem>* items) {
  if (!project || !folder || !items) return E_POINTER;
  items->clear();
  struct Walk {
    std::wstring folder;
    std::vector<ProjectMediaCopyItem>* items;
  } walk{WithSlash(folder), items};
  project->mediaList.ForEach(
      [](QZMEDIA* media, void* context) {
        Walk* walk = static_cast<Walk*>(context);
        if (media->IsPseudo() || (media->flags & (QZMEDIA_F_GENERATED | QZMEDIA_F_OFFLINE | QZMEDIA_F_SUBCLIP))) return;
        if (!media->path[0] || lstrlenW(media->path) >= MAX_PATH) return;
        const DWORD attributes = GetFileAttributesW(media->path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        if (SameFolder(FolderOf(media->path), walk->folder)) return;
        ProjectMediaCopyItem item{};
        item.media = media;
        lstrcpynW(item.source, media->path, MAX_PATH);
        walk->items->push_back(item);
      },
      &walk);
  return S_OK;
}

HRESULT ProjectMediaCopy_CopyFiles(std::vector<ProjectMediaCopyItem>* items, const wchar_t* folder,
                                   const ProjectMediaCopyProgress* progress, int* renamedCount) {
  if (!items || !folder) return E_POINTER;
  if (renamedCount) *renamedCount = 0;
  const int count = static_cast<int>(items->size());
  const int share = count ? kPercentAll / count : 0;
  for (int i = 0; i < count; ++i) {
    ProjectMediaCopyItem& item = (*items)[i];
    if (progress && progress->cancelled && progress->cancelled(progress->context)) return QZ_E_CANCELLED;
    const wchar_t* name = FileNameOf(item.source);
    CopyCall call{progress, i * share, share};
    HRESULT hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    for (int counter = 0; counter < kMostNumberedNames && hr == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS); ++counter) {
      wchar_t target[MAX_PATH];
      hr = item.part > 0 ? TrimmedMediaCopy_MakeTargetName(folder, item.source, item.part, counter, target, MAX_PATH)
                         : ProjectMediaCopy_MakeTargetName(folder, name, counter, target, MAX_PATH);
      if (FAILED(hr)) break;
      if (item.part > 0) {
        // A trimmed part is written, never over a file that is there.
        if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) {
          hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
          continue;
        }
        hr = TrimmedMediaCopy_WriteRange(item, target, progress, i * share, share);
        if (FAILED(hr)) return hr;
        lstrcpynW(item.target, target, MAX_PATH);
        item.renamed = counter > 0;
        break;
      }
      // Never over a file that is there: the next number is tried instead.
      const QzFileCopyProgress copyProgress{&OnCopyReport, &OnCopyCancelled, &call};
      hr = QzFile_CopyWithProgress(item.source, target, true, &copyProgress);
      if (hr == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
      if (SUCCEEDED(hr)) {
        lstrcpynW(item.target, target, MAX_PATH);
        item.renamed = counter > 0;
        break;
      }
      if (hr == QZ_E_CANCELLED) return hr;
    }
    if (FAILED(hr)) return hr;
    // A trimmed part's side files are made again from it (peaks, proxies).
    if (item.part == 0) CopySideFiles(item.source, item.target);
    if (item.renamed && renamedCount) ++*renamedCount;
  }
  if (progress && progress->report) progress->report(progress->context, kPercentAll);
  return S_OK;
}

HRESULT ProjectMediaCopy_SwitchProject(QZPROJECT* project, const std::vector<ProjectMediaCopyItem>& items,
                                       int* switched) {
  if (switched) *switched = 0;
  if (!project) return E_POINTER;
  bool any = false;
  for (const ProjectMediaCopyItem& item : items) any |= item.target[0] != 0 && item.part == 0;
  if (!any) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpCopyMedia, nullptr);
  if (FAILED(hr)) return hr;
  UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  int done = 0;
  for (const ProjectMediaCopyItem& item : items) {
    if (!item.target[0] || !item.media || item.part > 0) continue;
    QZMEDIA* fresh = nullptr;
    int added = 0;
    hr = project->mediaList.FindOrCreate(item.target, nullptr, &fresh, 0, &added, 0);
    if (FAILED(hr) || !fresh) {
      hr = FAILED(hr) ? hr : E_FAIL;
      break;
    }
    UndoRecordMedia(project, kUndoKindMediaAdded, fresh);
    // What the user set on the record goes with it.
    fresh->flags |= item.media->flags & QZMEDIA_F_TIMECODEOVERRIDE;
    fresh->posterFrame = item.media->posterFrame;
    hr = ReplaceInTakes(project, item.media, fresh);
    if (FAILED(hr)) break;
    // The bins list the copy where they listed the original.
    MediaBins_ReplaceMedia(item.media, fresh, project);
    UndoRecordMedia(project, kUndoKindMediaRemoved, item.media);
    wchar_t stale[kMediaPathChars];
    lstrcpynW(stale, item.media->path, kMediaPathChars);
    // The record no take plays any more leaves the list (kept while something still uses it).
    project->mediaList.Release(fresh);
    if (project->mediaList.GetRefCount(item.media) > 0) project->mediaList.Release(item.media);
    project->mediaList.RemoveByPath(stale);
    ++done;
  }
  UndoMarkModified(project);
  const HRESULT ended = UndoEnd(project, FAILED(hr));
  if (switched) *switched = done;
  return FAILED(hr) ? hr : ended;
}
