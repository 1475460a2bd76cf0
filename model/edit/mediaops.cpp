/*
 * Makes sub-clips, which are media records whose path describes a range of another file, and takes
 * unused records off a project. Both ways of creating one check their input, take the next number
 * for the source, pack source, range and settings into a path and hand that path to ListSubclip.
 * ListSubclip works under the modify lock and takes its own listing back when a step fails.
 * Sub-clips that exist already are found by parsing the paths of the listed media.
 */
#include "model/edit/mediaops.h"

#include <cstring>
#include <string>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/medianames.h"
#include "media/readers/metamediapath.h"
#include "media/subclipmedia.h"
#include "model/services/mediabins.h"
#include "model/services/videoengine.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/video/stabilization.h"
#include "model/services/undorecorder.h"
#include "model/services/trimmer.h"
#include "framework/appprefs.h"
#include "model/services/jobs.h"

namespace {

// A sub-clip descriptor of a source path, or false for a path that is none.
bool ParseSubclip(const wchar_t* path, MetaMediaDescriptor* d) {
  return IsMetaMediaPath(path) && SUCCEEDED(MetaMediaPath_Parse(path, d)) && d->kind == kMetaMediaSubClip;
}

// Copies the list's pointers into a vector, so that callers can release entries or queue work in
// their loop without changing the list under ForEach. The vector takes no references itself: a
// pointer in it is good only as long as its record lives.
std::vector<QZMEDIA*> ListedMedia(const MediaList* list) {
  std::vector<QZMEDIA*> media;
  list->ForEach([](QZMEDIA* m, void* context) { static_cast<std::vector<QZMEDIA*>*>(context)->push_back(m); },
                &media);
  return media;
}

// Takes a record that was just listed off the project list and the global list again.
void Unlist(QZPROJECT* project, QZMEDIA* media) {
  // The source goes first, while the sub-clip's record is still there to lead to it.
  Media_ReleaseSubclipSource(media, &project->mediaList);
  MediaList* global = MediaList_GetGlobal();
  // Read before the project entry is released, because the record may not outlive that call.
  const bool inGlobal = global->GetRefCount(media) == 0;
  project->mediaList.ReleaseEntry(media);
  if (inGlobal) global->ReleaseEntry(media);
}

// The source's video streams that the user did not set give the sub-clip their format.
void CopyVideoFormats(const QZMEDIA* source, QZMEDIA* subclip) {
  for (int i = 0; i < source->streamCount; ++i) {
    const MediaStream& from = source->streams[i];
    // Type 3 is video, and 0x80 marks a format set by the user: such a source stream is skipped
    // and the sub-clip's stream keeps what it has.
    if (from.type != 3 || (from.flags & 0x80)) continue;
    // Looked up by type and from.index, not by the position i, so the two records need not hold
    // their streams in the same order.
    MediaStream* to = subclip->GetStreamOfType(3, from.index);
    if (!to) continue;
    to->hasVideoFormat = from.hasVideoFormat;
    to->width = from.width;
    to->height = from.height;
    to->pixelFormat = from.pixelFormat;
    to->fieldOrder = from.fieldOrder;
    to->pixelAspect = from.pixelAspect;
    to->videoExtension = from.videoExtension;
    // The values now come from the source, so they must not count as set by the user.
    to->flags &= ~0x80u;
  }
}

}  // namespace

int64_t Media_NextSubclipNumber(const wchar_t* sourcePath, const MediaList* list) {
  return SubClip_NextNumber(sourcePath, list);
}

// Fills a descriptor and lets MetaMediaPath_Build turn it into text. Without a range, start and
// length stay 0, which stands for the whole source; without values the sub-clip is not reversed.
HRESULT MetaMediaPath_BuildSubclip(wchar_t* path, int size, const wchar_t* sourcePath, int32_t /*kind*/,
                                   const int64_t range[2], const int32_t values[3], int64_t /*extra*/, int64_t number,
                                   const StabilizeSettings* settings) {
  if (!path || !sourcePath) return E_POINTER;
  // Two braces and the terminator must fit as well: a source of kMetaMediaNameChars - 3 characters
  // is the longest that passes, and with it the name is filled exactly.
  if (lstrlenW(sourcePath) + 2 >= kMetaMediaNameChars) return E_INVALIDARG;
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaSubClip;
  d.name[0] = L'{';
  lstrcpynW(d.name + 1, sourcePath, kMetaMediaNameChars - 2);
  lstrcatW(d.name, L"}");
  d.number = number;
  d.rangeCount = 1;
  if (range) {
    d.starts[0] = range[0];
    d.length = range[1];
  }
  d.reversed = values ? values[0] : 0;
  // The stabilization settings travel in the path's layout record, in their text form.
  if (settings && StabilizeSettings_IsSet(settings)) {
    wchar_t text[kStabilizeTextChars];
    StabilizeSettings_Format(settings, text, kStabilizeTextChars);
    Stereo3DLayout::Parse(&d.layout, text);
  }
  const HRESULT hr = MetaMediaPath_Build(&d, size, path);
  // S_FALSE would pass a FAILED test, so a path that did not fit would look like success; callers
  // get an error code instead.
  return hr == S_FALSE ? STRSAFE_E_INSUFFICIENT_BUFFER : hr;
}

namespace {

// Lists the sub-clip of the built path (its first source is sourcePath) in
// the project, or finds the one listed; on failure nothing stays listed.
HRESULT ListSubclip(QZPROJECT* project, const wchar_t* path, const wchar_t* sourcePath, const wchar_t* name,
                    BOOL recordUndo, QZMEDIA** media) {
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZMEDIA* found = nullptr;
  const bool existed = SUCCEEDED(project->mediaList.FindByPath(path, &found));
  // Remembered before the sub-clip is created, because setting it up can list the source too.
  // After a failure only a source that this call brought in is taken off again.
  const bool sourceListed = SUCCEEDED(project->mediaList.FindByPath(sourcePath, &found));
  QZMEDIA* subclip = nullptr;
  HRESULT hr = project->mediaList.FindOrCreateByPath(path, &subclip);
  if (FAILED(hr)) return hr;
  // A record that was listed already is neither set up nor recorded for undo again; it only takes
  // the name and the formats below.
  if (!existed) {
    hr = Media_InitSubclip(subclip, &project->mediaList);
    if (SUCCEEDED(hr) && recordUndo) hr = UndoRecordMedia(project, kUndoMediaAdded, subclip);
    if (FAILED(hr)) {
      Unlist(project, subclip);
      QZMEDIA* source = nullptr;
      // A count of 0 shows that nothing else has come to use the source, so its entry can go.
      if (!sourceListed && SUCCEEDED(project->mediaList.FindByPath(sourcePath, &source)) &&
          project->mediaList.GetRefCount(source) == 0)
        Unlist(project, source);
      return hr;
    }
  }
  if (name && *name) subclip->SetName(name, TRUE);
  if (subclip->source) CopyVideoFormats(subclip->source, subclip);
  Project_SetMediaChangedFlag(project, TRUE);
  *media = subclip;
  return S_OK;
}

}  // namespace

HRESULT Project_CreateSubclipMedia(QZPROJECT* project, const wchar_t* sourcePath, int32_t kind, const int64_t range[2],
                                   const int32_t values[3], int64_t extra, const wchar_t* name, QZMEDIA** media,
                                   BOOL recordUndo, const StabilizeSettings* settings) {
  if (media) *media = nullptr;
  if (!project || !sourcePath || !media) return E_POINTER;
  // Only a plain path can be the source; a descriptor path would end up nested inside the new one.
  if (!*sourcePath || IsMetaMediaPath(sourcePath)) return E_INVALIDARG;
  if (range && (range[0] < 0 || range[1] < 0)) return E_INVALIDARG;
  // Counted over the global list rather than the project's, so that numbers in use outside this
  // project are passed over too.
  const int64_t number = Media_NextSubclipNumber(sourcePath, MediaList_GetGlobal());
  // The buffer has more room than a media path may take, so a long result is reported below as too
  // long for a path and not as a short buffer.
  wchar_t path[1100];
  HRESULT hr = MetaMediaPath_BuildSubclip(path, 1100, sourcePath, kind, range, values, extra, number, settings);
  if (FAILED(hr)) return hr;
  if (lstrlenW(path) >= 260) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);  // media paths hold 260

  return ListSubclip(project, path, sourcePath, name, recordUndo, media);
}

HRESULT Project_AddSubclip(QZPROJECT* project, const wchar_t* sourcePath, const int64_t range[2],
                           const int32_t values[3], const wchar_t* name, QZMEDIA** media, BOOL recordUndo,
                           const StabilizeSettings* settings) {
  return Project_CreateSubclipMedia(project, sourcePath, 1, range, values, 0, name, media, recordUndo, settings);
}

HRESULT Project_CreatePairedSubclip(QZPROJECT* project, QZMEDIA* const sources[2], const int64_t starts[2],
                                   int64_t length, const Stereo3DLayout* layout, QZMEDIA** media) {
  if (media) *media = nullptr;
  if (!project || !sources || !sources[0] || !sources[1] || !starts || !media) return E_POINTER;
  if (IsMetaMediaPath(sources[0]->path) || IsMetaMediaPath(sources[1]->path)) return E_INVALIDARG;
  if (starts[0] < 0 || starts[1] < 0 || length < 0) return E_INVALIDARG;
  // The two paths are joined with '|', which cannot occur in a Windows file name;
  // Media_ResolveMissingPath recognises several sources by it. The number is counted for this
  // joined name, so pairs are numbered apart from the sub-clips of either file alone.
  const std::wstring joined = std::wstring(sources[0]->path) + L"|" + sources[1]->path;
  if (joined.size() + 2 >= kMetaMediaNameChars) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  MetaMediaDescriptor d{};
  d.kind = kMetaMediaSubClip;
  lstrcpynW(d.name, (L"{" + joined + L"}").c_str(), kMetaMediaNameChars);
  d.number = Media_NextSubclipNumber(joined.c_str(), MediaList_GetGlobal());
  d.rangeCount = 2;
  d.starts[0] = starts[0];
  d.starts[1] = starts[1];
  d.length = length;
  if (layout) d.layout = *layout;
  else Stereo3DLayout::Init(&d.layout, 0);
  wchar_t path[1100];
  HRESULT hr = MetaMediaPath_Build(&d, 1100, path);
  if (hr == S_FALSE) hr = STRSAFE_E_INSUFFICIENT_BUFFER;
  if (FAILED(hr)) return hr;
  if (lstrlenW(path) >= 260) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);  // media paths hold 260
  wchar_t name[260];
  QZMEDIA* const pair[2] = {sources[0], sources[1]};
  // A default name that cannot be made is no reason to fail: the sub-clip is then listed without a
  // name being set here.
  const bool named = SUCCEEDED(SubClip_DefaultName(name, 260, 2, pair, FALSE, FALSE));
  return ListSubclip(project, path, sources[0]->path, named ? name : nullptr, TRUE, media);
}

QZMEDIA* Project_GetStreamSubclip(QZPROJECT* project, QZMEDIA* media, int streamType, int streamIndex, BOOL create) {
  if (!project || !media) return nullptr;
  QZMEDIA* found = nullptr;
  // Pseudo media leads back to its source, whatever stream was asked for. The answer is null when
  // the project does not list that source.
  if (media->flags & QZMEDIA_F_PSEUDO) {
    wchar_t source[260];
    if (FAILED(MetaMedia_ResolveSource(media->path, source, 260, nullptr))) return nullptr;
    project->mediaList.FindByPath(source, &found);
    return found;
  }
  const MediaStream* stream = media->GetStreamOfType(streamType, streamIndex);
  if (!stream) return nullptr;
  // Rounded to the nearest whole unit, so 1000.6 becomes 1001. The search and the creation below
  // share this value; otherwise a sub-clip made by one call would not be recognised by the next.
  const int64_t length = static_cast<int64_t>(static_cast<double>(stream->length) + 0.5);
  for (QZMEDIA* candidate : ListedMedia(&project->mediaList)) {
    MetaMediaDescriptor d;
    if (ParseSubclip(candidate->path, &d) && lstrcmpiW(d.name, media->path) == 0 && d.starts[0] == 0 &&
        d.length == length)
      return candidate;
  }
  if (!create) return nullptr;
  const int64_t range[2] = {0, length};
  const int32_t values[3] = {0, 0, 0};
  // Recorded for undo when an undo step is open.
  const BOOL undo = project->undoBuffer && project->undoBuffer->depth > 0;
  return SUCCEEDED(Project_AddSubclip(project, media->path, range, values, nullptr, &found, undo, nullptr)) ? found
                                                                                                             : nullptr;
}

HRESULT Project_RemoveUnusedMedia(QZPROJECT* project) {
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  MediaList& list = project->mediaList;
  bool removed = false;
  // Pseudo media first, round after round: a sub-clip's removal releases its
  // source, which may be a sub-clip itself. Then the others.
  for (int pass = 0; pass < 2; ++pass) {
    const bool pseudo = pass == 0;
    // Take sub-clip B made from sub-clip A of file F, listed as A, B, F. The first round finds A
    // still in use and removes B, the second removes A, and the third removes nothing and ends the
    // loop. F goes in the second pass.
    for (bool again = true; again;) {
      again = false;
      for (QZMEDIA* media : ListedMedia(&list)) {
        if (((media->flags & QZMEDIA_F_PSEUDO) != 0) != pseudo || list.GetRefCount(media) != 0) continue;
        // Saved now, because the bins are told only after the entry is released, and the record
        // may be gone by then.
        const int32_t id = media->id;
        Media_ReleaseSubclipSource(media, &list);
        HRESULT hr = list.ReleaseEntry(media);
        if (SUCCEEDED(hr)) hr = MediaBins_RemoveMedia(project, id);
        if (FAILED(hr)) return hr;
        removed = again = true;
      }
      // One round is enough for plain media, as they have no source whose count their removal
      // could lower.
      if (!pseudo) break;
    }
  }
  if (!removed) return S_FALSE;
  Project_SetMediaChangedFlag(project, TRUE);
  Project_SetChanged(project, QZCHANGE_MEDIABINS);
  return S_OK;
}

HRESULT Project_QueuePendingAudioOpens(QZPROJECT* project) {
  if (!project) return E_POINTER;
  for (QZMEDIA* media : ListedMedia(&project->mediaList)) {
    if ((media->flags & QZMEDIA_F_OFFLINE) || !media->NeedsAudioOpen()) continue;
    // The first job that cannot be queued ends the walk; those queued before it stay queued.
    HRESULT hr = media->QueueOpenJob();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Type 2 is audio, which carries its own mark; type 3 is video, which is copied whole when no part
// of it can be copied. Other types and a null stream answer FALSE.
BOOL MediaStream_CopyWholeCallback(MediaStream* stream) {
  if (!stream) return FALSE;
  if (stream->type == 2) return stream->wholeCopy != 0;
  if (stream->type == 3) return !VideoStream_CanCopyPart(stream);
  return FALSE;
}
