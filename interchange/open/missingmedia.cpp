#include "interchange/open/missingmedia.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/fileio/qzpathname.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/readers/metamediapath.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/mediaops.h"
#include "model/edit/takeedit.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr int kPathChars = MAX_PATH;
constexpr int kUndoOpReplaceMediaFile = 1146;

// Records, for the open undo step, the event list of every track with a take
// (active or not) that plays `media`.
HRESULT RecordTracksPlaying(QZPROJECT* project, const QZMEDIA* media) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    bool plays = false;
    for (int j = 0; !plays && track->events && j < track->events->count; ++j) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, j);
      if (event->activeTake && event->activeTake->media == media) plays = true;
      for (int k = 0; !plays && event->takes && k < event->takes->count; ++k) {
        const QZTAKE* take = *QzList_Item<QZTAKE*>(event->takes, k);
        plays = take && take->media == media;
      }
    }
    if (!plays) continue;
    const HRESULT hr = UndoRecordTrack(project, track, kUndoKindEventList, 0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Pseudo media (sub-clips, image sequences, generated media) have no one file
// to look for: a sub-clip follows its source.
bool IsOfflineFile(const QZMEDIA* media) {
  return (media->flags & QZMEDIA_F_OFFLINE) && !IsMetaMediaPath(media->path) && media->path[0];
}

// Offline files; the ones the user was asked about already left out unless `asked`.
std::vector<QZMEDIA*> OfflineFiles(QZPROJECT* project, bool asked) {
  struct Walk {
    std::vector<QZMEDIA*> found;
    bool asked;
  } walk{{}, asked};
  project->mediaList.ForEach(
      [](QZMEDIA* media, void* data) {
        Walk* w = static_cast<Walk*>(data);
        if (IsOfflineFile(media) && (w->asked || !(media->flags & QZMEDIA_F_ASKED))) w->found.push_back(media);
      },
      &walk);
  return walk.found;
}

// The records a resolution looks for: offline files not asked about yet.
std::vector<QZMEDIA*> Candidates(QZPROJECT* project) { return OfflineFiles(project, false); }

std::wstring FolderOf(const wchar_t* path) {
  const std::wstring text = path ? path : L"";
  const size_t slash = text.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash);
}

bool SameFileName(const wchar_t* a, const wchar_t* b) {
  return lstrcmpiW(QzGetFileNamePtrW(a), QzGetFileNamePtrW(b)) == 0;
}

// What one call of the resolution remembers between files.
struct Resolution {
  QZPROJECT* project;
  std::wstring projectFolder;
  std::wstring rememberedFolder;  // where the user found the last missing file
  wchar_t movedFrom[kPathChars] = {};  // the last located file's move, when its name stayed
  wchar_t movedTo[kPathChars] = {};
  bool useForAll = false;
  bool leaveAllOffline = false;
  bool ignoreAllErrors = false;  // files that did not open are left offline without a question
  int previousChoice = kMissingNewPath;
  int failures = 0;
};

// The path of a file found by the rules (the relative moves, the folder),
// or empty.
std::wstring Locate(const QZMEDIA* media, const Resolution& r, const wchar_t* oldBase, const wchar_t* newBase,
                    const wchar_t* folder) {
  wchar_t path[kMissingMediaPathChars + 1];
  lstrcpynW(path, media->path, kMissingMediaPathChars + 1);
  const HRESULT hr = Media_ResolveMissingPath(path, kMissingMediaPathChars + 1, r.projectFolder.c_str(), oldBase,
                                              newBase, folder);
  if (hr != S_OK || lstrcmpiW(path, media->path) == 0) return {};
  return path;
}

void NoteFailure(Resolution& r, const wchar_t* path, HRESULT hr, const wchar_t* why = nullptr) {
  std::wstring text = why && why[0] ? why : QzGetString(nullptr, IDS_MEDIA_OPEN_ERROR);
  text += L"\r\n";
  text += path;
  QzErrorHandler_DetailsAddString(hr, text.c_str());
  ++r.failures;
}

// The silent pass: the old place, beside the project, moved as the project file was.
void RelinkByTheProjectsMove(Resolution& r) {
  QZPROJECT* project = r.project;
  for (QZMEDIA* media : Candidates(project)) {
    const std::wstring found = Locate(media, r, project->oldBaseFolder, project->newBaseFolder, nullptr);
    if (!found.empty()) MissingMedia_ReplaceOne(project, found.c_str(), media, TRUE, FALSE);
  }
}

// The user located the file at `chosen`: the next files are looked for in
// its folder and, when its name stayed, moved as it was moved.
void RememberLocated(Resolution& r, const wchar_t* missingPath, const wchar_t* chosen) {
  r.rememberedFolder = FolderOf(chosen);
  r.movedFrom[0] = r.movedTo[0] = 0;
  if (SameFileName(missingPath, chosen)) MediaPath_MovedBases(missingPath, chosen, r.movedFrom, r.movedTo, kPathChars);
}

// S_OK resolved, S_FALSE still missing, QZ_E_CANCELLED.
HRESULT TryRememberedPlace(Resolution& r, QZMEDIA* media, IMissingMediaQuestions& ask) {
  if (r.rememberedFolder.empty()) return S_FALSE;
  const std::wstring found = Locate(media, r, r.movedFrom, r.movedTo, r.rememberedFolder.c_str());
  if (found.empty()) {
    r.useForAll = false;
    return S_FALSE;
  }
  int answer = IDYES;
  if (!r.useForAll) {
    const std::wstring folder = FolderOf(found.c_str());
    answer = ask.AskFoundElsewhere(QzGetFileNamePtrW(media->path), folder.c_str());
  }
  if (answer == IDCANCEL) return QZ_E_CANCELLED;
  if (answer == kFoundElsewhereUseForAll) r.useForAll = true;
  if (answer != IDYES && answer != kFoundElsewhereUseForAll) return S_FALSE;
  return SUCCEEDED(MissingMedia_ReplaceOne(r.project, found.c_str(), media, TRUE, TRUE)) ? S_OK : S_FALSE;
}

// Asks the user about one file. S_OK, or QZ_E_CANCELLED.
HRESULT AskTheUser(Resolution& r, QZMEDIA* media, IMissingMediaQuestions& ask) {
  wchar_t missingPath[kMissingMediaPathChars + 1];
  lstrcpynW(missingPath, media->path, kMissingMediaPathChars + 1);
  wchar_t chosen[kMissingMediaPathChars + 1];
  lstrcpynW(chosen, missingPath, kMissingMediaPathChars + 1);
  // Nothing here can recapture a tape: both recapture answers are off.
  const int choice = ask.AskMissing(chosen, kMissingMediaPathChars + 1, r.previousChoice, TRUE);
  if (choice == kMissingCancel) return QZ_E_CANCELLED;
  r.previousChoice = choice;
  if (choice == kMissingLeaveAllOffline) r.leaveAllOffline = true;
  if (choice != kMissingNewPath) return S_OK;
  RememberLocated(r, missingPath, chosen);
  const HRESULT hr = MissingMedia_ReplaceOne(r.project, chosen, media, SameFileName(missingPath, chosen), TRUE);
  if (FAILED(hr)) NoteFailure(r, missingPath, hr);
  return S_OK;
}

// The record's file is there but did not open (damaged, no reader takes it):
// looking for it elsewhere would find the same file. A record whose open
// failed for another reason but whose file is gone is missing as any other.
bool DidNotOpen(const QZMEDIA* media) {
  if (!FAILED(media->lastResult) || media->lastResult == QZ_E_MEDIANOTFOUND) return false;
  const DWORD attributes = GetFileAttributesW(media->path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Tells the user why the file did not open and takes the answer. S_OK, or
// QZ_E_CANCELLED.
HRESULT AskAboutTheError(Resolution& r, QZMEDIA* media, IMissingMediaQuestions& ask) {
  if (r.ignoreAllErrors) return S_OK;
  wchar_t why[kMediaErrorTextChars];
  lstrcpynW(why, media->lastMessage ? media->lastMessage : L"", kMediaErrorTextChars);
  if (!why[0]) lstrcpynW(why, QzGetString(nullptr, IDS_MEDIA_OPEN_ERROR), kMediaErrorTextChars);
  const HRESULT status = media->lastResult;
  wchar_t failedPath[kMissingMediaPathChars + 1];
  lstrcpynW(failedPath, media->path, kMissingMediaPathChars + 1);
  wchar_t chosen[kMissingMediaPathChars + 1];
  lstrcpynW(chosen, failedPath, kMissingMediaPathChars + 1);
  const int choice = ask.AskMediaError(why, chosen, kMissingMediaPathChars + 1);
  switch (choice) {
    case kMediaErrorReplaced: {
      // A replacement is another file: the failed record's properties are not its.
      const HRESULT hr = MissingMedia_ReplaceOne(r.project, chosen, media, FALSE, TRUE);
      if (FAILED(hr)) NoteFailure(r, failedPath, hr, why);
      return S_OK;
    }
    case kMediaErrorLeaveOffline:
      return S_OK;
    case kMediaErrorIgnoreAll:
      r.ignoreAllErrors = true;
      return S_OK;
    case kMediaErrorCancel:
      return QZ_E_CANCELLED;
  }
  // No answer (the dialog could not be shown): the file stays offline and the user hears why.
  NoteFailure(r, failedPath, status, why);
  return S_OK;
}

}  // namespace

int MissingMedia_CountOffline(QZPROJECT* project) {
  return project ? static_cast<int>(OfflineFiles(project, true).size()) : 0;
}

std::wstring MissingMedia_OfflineReport(QZPROJECT* project, const wchar_t* heading, size_t limit) {
  if (!project) return {};
  const std::vector<QZMEDIA*> left = Candidates(project);
  if (left.empty()) return {};
  std::wstring report = heading ? heading : L"";
  if (report.size() > limit) report.resize(limit);
  for (const QZMEDIA* media : left) {
    const size_t length = 1 + wcslen(media->path);
    if (report.size() + length > limit) break;
    report += L';';
    report += media->path;
  }
  return report;
}

HRESULT MissingMedia_ReplaceOne(QZPROJECT* project, const wchar_t* path, QZMEDIA* missing, BOOL copyProperties,
                                BOOL withUndo) {
  if (!project || !path || !missing) return E_POINTER;
  if (!path[0]) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZMEDIA* fresh = nullptr;
  int added = 0;
  HRESULT hr = project->mediaList.FindOrCreate(path, nullptr, &fresh, 0, &added, 0);
  if (FAILED(hr)) return hr;
  if (!fresh) return QZ_E_MEDIAOPEN;
  if (fresh == missing) return S_FALSE;
  if (fresh->flags & QZMEDIA_F_OFFLINE) hr = QZ_E_MEDIAOPEN;
  // The user's relink is a step of its own ("replace media file"): undoing it
  // leaves the file offline again.
  bool stepOpen = false;
  if (SUCCEEDED(hr) && withUndo) {
    hr = UndoBegin(project, kUndoOpReplaceMediaFile, path);
    stepOpen = SUCCEEDED(hr);
    if (SUCCEEDED(hr) && added) hr = UndoRecordMedia(project, kUndoKindMediaAdded, fresh);
  }
  if (SUCCEEDED(hr) && copyProperties) {
    hr = fresh->CopyPropertiesFrom(missing);
    if (SUCCEEDED(hr)) hr = fresh->CopyStabilizationFrom(missing);
  }
  if (SUCCEEDED(hr) && withUndo) hr = RecordTracksPlaying(project, missing);
  if (SUCCEEDED(hr)) hr = Project_ReplaceMediaInTakes(project, missing, fresh);
  // The takes hold the new record now; the use the lookup took goes back
  // (on failure that removes a record nothing else uses).
  project->mediaList.ReleaseEntry(fresh);
  // The missing record leaves the list once nothing plays it (a bin may still hold it).
  if (SUCCEEDED(hr) && withUndo) hr = UndoRecordMedia(project, kUndoKindMediaRemoved, missing);
  if (SUCCEEDED(hr)) {
    wchar_t stale[kMediaPathChars];
    lstrcpynW(stale, missing->path, kMediaPathChars);
    project->mediaList.RemoveByPath(stale);
    // The events laid out on the missing record's stand-in frame fit their
    // pan/crop to the found file's frame on the next idle.
    fresh->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
    Project_SetChanged(project, QZCHANGE_MEDIA_OFFLINE);
  }
  if (stepOpen) {
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    UndoEnd(project, FAILED(hr));
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT MissingMedia_Resolve(QZPROJECT* project, IMissingMediaQuestions* questions, int* failures,
                             MissingCancel onCancel) {
  if (failures) *failures = 0;
  if (!project) return E_POINTER;
  Resolution r{project, FolderOf(project->path)};
  RelinkByTheProjectsMove(r);
  if (questions) {
    std::vector<QZMEDIA*> visited;
    for (QZMEDIA* media : Candidates(project)) {
      // Asked about once: what the user answers holds until the file opens again.
      media->flags |= QZMEDIA_F_ASKED;
      visited.push_back(media);
      HRESULT hr = S_FALSE;
      if (DidNotOpen(media)) {
        hr = AskAboutTheError(r, media, *questions);
      } else {
        hr = TryRememberedPlace(r, media, *questions);
        if (hr == S_FALSE && !r.leaveAllOffline) hr = AskTheUser(r, media, *questions);
      }
      if (hr == QZ_E_CANCELLED) {
        // A cancelled resolution reports nothing of what it met. Before a
        // discarded load it decided nothing: the records it visited (still
        // offline, in the list) are asked about again. (A visited record
        // that was replaced may be gone: only the list's records are touched.)
        if (onCancel == MissingCancel::kAskAgain) {
          for (QZMEDIA* left : OfflineFiles(project, true))
            if (std::find(visited.begin(), visited.end(), left) != visited.end()) left->flags &= ~QZMEDIA_F_ASKED;
        }
        QzErrorHandler_DetailsInit();
        return QZ_E_CANCELLED;
      }
    }
  }
  if (failures) *failures = r.failures;
  return MissingMedia_CountOffline(project) > 0 ? QZ_S_SOMEOFFLINE : S_OK;
}
