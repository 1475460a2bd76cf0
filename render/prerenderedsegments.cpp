// The project's prerendered video segments: made from renders, found by the
// video engine, made stale by edits that change the picture of their range
// (by signatures of the video tracks over it) and brought back when the
// picture is the same again, deleted with their files.
#include <cmath>
#include <cstring>

#include "framework/crc32.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/projectaccessors.h"
#include "model/services/prerenderedfiles.h"
#include "model/video/videocontext.h"
#include "render/prerenderedfiles.h"
#include "render/prerenderedstoredforms.h"

namespace {

constexpr int32_t kSegmentKind = 70;
// A segment never reaches the first time of the range after it.
constexpr int64_t kSpanShortening = 2;
// Event flags that change only how the timeline shows the event.
constexpr uint32_t kEventViewFlags = QZEVENT_F_SELECTED | QZEVENT_F_LOCKED | QZEVENT_F_MARK40 | QZEVENT_F_MARK80;
// Appended to the whole file name, extension included: "a.avi" has the companion "a.avi.qzk".
const wchar_t* const kCompanionSuffixes[] = {L".qzk", L".qzl"};

// Index 0 holds the valid segments and index 1 the stale ones. Neither helper checks for a missing
// list, so the public functions test the lists they use first.
tQZLIST* Valid(const QZPROJECT* project) { return project->prerendered[0]; }
tQZLIST* Stale(const QZPROJECT* project) { return project->prerendered[1]; }
PrerenderedSegment* At(tQZLIST* list, int i) { return *QzList_Item<PrerenderedSegment*>(list, i); }

// The file's DOS date and time, or false when it cannot be read.
bool FileDate(const wchar_t* path, WORD* date, WORD* time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  // DOS dates and times hold local time, so the file's UTC write time is converted before it is
  // packed.
  FILETIME local{};
  return FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToDosDateTime(&local, date, time);
}

// A file that is gone or cannot be read counts as changed.
bool FileUnchanged(const PrerenderedSegment* s) {
  WORD date = 0, time = 0;
  return FileDate(s->path, &date, &time) && date == s->dosDate && time == s->dosTime;
}

// Builds a signature from the values fed to it. Signatures are compared only with each other, so
// any change to what is fed, or in what order, must apply to taking and checking alike; both go
// through PrerenderedFiles_TrackSignature.
struct Hasher {
  uint32_t a = 0;
  // The running value is both the seed of the next checksum and the sum it is added to, so the
  // result depends on the order of the blocks.
  void Bytes(const void* data, size_t n) { a += Crc32_Update(a, data, n); }
  // Hashes the raw bytes, so pass plain numbers: padding inside a structure could differ between
  // equal values.
  template <typename T>
  void Value(const T& value) {
    Bytes(&value, sizeof(value));
  }
  void Text(const wchar_t* text) {
    // The terminator is left out, and null text adds nothing.
    if (text) Bytes(text, sizeof(wchar_t) * static_cast<size_t>(lstrlenW(text)));
  }
};

void HashEvent(Hasher* h, const QZEVENT* e) {
  h->Value(e->identity);
  h->Value(e->revision);
  h->Value(e->start);
  h->Value(e->length);
  h->Value(e->rate);
  // With the view flags masked out, selecting or locking an event does not make a rendered segment
  // stale.
  h->Value(e->flags & ~kEventViewFlags);
  h->Value(e->fade.fadeIn);
  h->Value(e->fade.fadeOut);
  h->Value(e->fade.gain);
  h->Bytes(e->fade.curves, sizeof(e->fade.curves));
  // The video record's own values (its pointers are no part of the picture).
  h->Value(e->video.kind);
  h->Value(e->video.switches);
  h->Bytes(e->video.rates, sizeof(e->video.rates));
  h->Bytes(e->video.colors, sizeof(e->video.colors));
  h->Value(e->video.undersample);
  // Hashes whether there is an effects chain, not its address, which says nothing about the
  // picture.
  h->Value(e->video.fxChain != nullptr);
  h->Value(PrerenderedSignature_EventForms(e));
  const QZTAKE* take = e->activeTake;
  // An event without a take or media ends with a single zero in place of the take's values.
  if (!take || !take->media) {
    h->Value(0);
    return;
  }
  h->Value(take->offset);
  h->Value(take->length);
  h->Value(take->streamIndex);
  h->Text(take->media->path);
  // The changed mark while it is up, then the count of changes taken up (0
  // for media that never changed: the same value as the mark alone).
  h->Value((take->media->flags & QZMEDIA_F_CHANGED) ^ (take->media->pictureChanges << 8));
  h->Value(take->media->hasStabilization);
  h->Bytes(take->media->stabilization, sizeof(take->media->stabilization));
}

// The end test includes the start of the range: a segment from 0 to 100 counts as overlapping a
// range that starts at 100. This is why kSpanShortening matters: the same render stored as 0 to 98
// fails 98 >= 100 and is left alone when its neighbour is rendered.
bool Overlaps(const PrerenderedSegment* s, int64_t start, int64_t length) {
  const int64_t end = start + length;
  return (s->start >= start && s->start < end) || (s->start + s->length >= start && s->start + s->length < end) ||
         (start >= s->start && start < s->start + s->length);
}

// The project's video tracks in order.
int VideoTracks(const QZPROJECT* project, const QZTRACK** out, int capacity) {
  // Counts every video track but stores no more than `capacity`. A result above the capacity tells
  // the caller that the array is incomplete.
  int n = 0;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (t && t->type == QZTRACK_VIDEO) {
      if (n < capacity && out) out[n] = t;
      ++n;
    }
  }
  return n;
}

// Records the id and signature of each video track by position. The segment's start and end must
// be set before the call. With too many tracks it returns false and leaves the segment as it was;
// with none it succeeds and the segment is left without signatures.
bool TakeSignatures(const QZPROJECT* project, PrerenderedSegment* s) {
  const QZTRACK* tracks[kPrerenderedMaxTracks];
  const int count = VideoTracks(project, tracks, kPrerenderedMaxTracks);
  if (count > kPrerenderedMaxTracks) return false;
  s->videoTrackCount = count;
  for (int i = 0; i < count; ++i) {
    s->trackIds[i] = static_cast<uint32_t>(tracks[i]->id);
    s->signatures[i] = PrerenderedFiles_TrackSignature(project, tracks[i], s->start, s->end);
  }
  return true;
}

// A segment made without video tracks, or read from a list that carried no
// signatures: nothing to compare, so it goes stale when the changed track has
// events in its range.
bool Signed(const PrerenderedSegment* s) { return s->videoTrackCount > 0; }

bool OverlapsTrackEvents(const PrerenderedSegment* s, const QZTRACK* track) {
  for (int i = 0; track->events && i < track->events->count; ++i) {
    const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
    if (!e) continue;
    // Stopping here relies on the events being ordered by start: once one begins at or after the
    // segment's end, the later ones do too.
    if (e->start >= s->start + s->length) break;
    // An event that ends exactly where the segment starts does not count: one from 0 to 50 leaves
    // a segment starting at 50 alone.
    if (e->start + e->length > s->start) return true;
  }
  return false;
}

// Whether the track at `index` among the video tracks still shows what the segment holds.
bool TrackMatches(const QZPROJECT* project, const PrerenderedSegment* s, const QZTRACK* track, int index) {
  // The index is tested first because it guards both arrays. As ids are compared by position,
  // moving a video track to another place is a mismatch too.
  return index < s->videoTrackCount && s->trackIds[index] == static_cast<uint32_t>(track->id) &&
         s->signatures[index] == PrerenderedFiles_TrackSignature(project, track, s->start, s->end);
}

bool SegmentMatches(const QZPROJECT* project, const PrerenderedSegment* s) {
  const QZTRACK* tracks[kPrerenderedMaxTracks];
  const int count = VideoTracks(project, tracks, kPrerenderedMaxTracks);
  // An added or removed video track shows up as a different count. A count above the maximum must
  // be refused before the loop, since `tracks` would not hold them all.
  if (count != s->videoTrackCount || count > kPrerenderedMaxTracks) return false;
  for (int i = 0; i < count; ++i)
    if (!TrackMatches(project, s, tracks[i], i)) return false;
  return true;
}

// Does nothing if the media is already open. The pointer is stored only after the reference has
// been added, so a set `media` stands for one reference, which CloseMedia gives back.
HRESULT OpenMedia(PrerenderedSegment* s) {
  if (s->media) return S_OK;
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  int added = 0;
  HRESULT hr = global->FindOrCreate(s->path, nullptr, &media, 0, &added, 0);
  if (FAILED(hr)) return hr;
  // A file without a video stream has no picture to serve and is refused.
  if (!media || !media->GetStreamOfType(QZTRACK_VIDEO, 0)) return QZ_E_MEDIAOPEN;
  global->AddRef(media, 1);
  s->media = media;
  return S_OK;
}

void CloseMedia(PrerenderedSegment* s) {
  if (!s->media) return;
  MediaList_GetGlobal()->Release(s->media);
  // Clearing the pointer prevents a second release, and FindSegmentAt passes over segments without
  // media.
  s->media = nullptr;
}

// Where a segment goes in the valid list: by start, the longer first.
int ValidInsertIndex(tQZLIST* list, const PrerenderedSegment* s) {
  for (int i = 0; i < list->count; ++i) {
    const PrerenderedSegment* other = At(list, i);
    // A new segment at 10 with length 5 goes after one at 10 with length 8, but before one at 10
    // with length 5, so of two equal ranges the newcomer is first.
    if (other->start > s->start || (other->start == s->start && other->length <= s->length)) return i;
  }
  return list->count;
}

// The date takes the upper 16 bits, so comparing two results as numbers compares the date first
// and then the time.
uint32_t DateTime(const PrerenderedSegment* s) { return static_cast<uint32_t>(s->dosDate) << 16 | s->dosTime; }

// Moves the block from one list to the other at `to` (both lists own their blocks).
HRESULT Move(tQZLIST* from, int index, tQZLIST* into, int to) {
  void* copy = nullptr;
  // The copy is made before the original is deleted, so a failed allocation leaves the segment in
  // its old list.
  HRESULT hr = QzList_AllocAndInsertItem(into, to, sizeof(PrerenderedSegment), &copy);
  if (FAILED(hr)) return hr;
  *static_cast<PrerenderedSegment*>(copy) = *At(from, index);
  // The copied fileName still points into the old block's path, so it is set to the same offset in
  // the new one. For "D:\out\a.avi" the offset is 7, the position of "a.avi".
  static_cast<PrerenderedSegment*>(copy)->fileName =
      static_cast<PrerenderedSegment*>(copy)->path + (At(from, index)->fileName - At(from, index)->path);
  // Frees the old block, so pointers to the segment obtained before the move are no longer valid.
  QzList_DeleteList(from, index, 1, 0);
  return S_OK;
}

HRESULT MakeStale(QZPROJECT* project, int index) {
  PrerenderedSegment* s = At(Valid(project), index);
  // Stale segments keep no file open. The reference is given back before the move so that the copy
  // does not carry it along.
  CloseMedia(s);
  tQZLIST* stale = Stale(project);
  int to = 0;
  while (to < stale->count && DateTime(At(stale, to)) >= DateTime(s)) ++to;  // newest first
  return Move(Valid(project), index, stale, to);
}

// The file is opened while the segment is still in the stale list, so one that does not open
// simply stays stale. The open media then travels with the copied block.
HRESULT Reinstate(QZPROJECT* project, int index) {
  PrerenderedSegment* s = At(Stale(project), index);
  HRESULT hr = OpenMedia(s);
  if (FAILED(hr)) return hr;
  return Move(Stale(project), index, Valid(project), ValidInsertIndex(Valid(project), s));
}

int RevalidateStale(QZPROJECT* project) {
  int back = 0;
  tQZLIST* stale = Stale(project);
  // Runs from the end because items leave the list on the way; the ones still to be visited keep
  // their index.
  for (int i = stale->count - 1; i >= 0; --i) {
    PrerenderedSegment* s = At(stale, i);
    // Segments replaced by a newer render carry the range flag and are passed over even if their
    // signatures match again. The signatures come before the file check, so the disk is asked only
    // about segments that could return.
    if (!s || (s->flags & kPrerenderedRangeChangedFlag) || !SegmentMatches(project, s)) continue;
    if (!FileUnchanged(s)) {
      QzList_DeleteList(stale, i, 1, 0);  // the file stays
      continue;
    }
    if (SUCCEEDED(Reinstate(project, i))) ++back;
  }
  return back;
}

// Checks the valid segments against one video track (index among the video tracks).
HRESULT CheckTrack(QZPROJECT* project, const QZTRACK* track, int index, int trackCount, bool checkFiles, int* staled) {
  tQZLIST* valid = Valid(project);
  for (int i = valid->count - 1; i >= 0; --i) {
    PrerenderedSegment* s = At(valid, i);
    if (!s) continue;
    if (checkFiles && !FileUnchanged(s)) {
      // The list frees the block but knows nothing of the media reference in it, so that goes
      // first.
      CloseMedia(s);
      QzList_DeleteList(valid, i, 1, 0);  // the file stays
      continue;
    }
    // A segment is kept if it has no signatures and the track has no events in its range, or if it
    // has them and both the number of video tracks and this track's signature still agree.
    if (!Signed(s) ? !OverlapsTrackEvents(s, track)
                   : trackCount == s->videoTrackCount && TrackMatches(project, s, track, index))
      continue;
    HRESULT hr = MakeStale(project, i);
    if (FAILED(hr)) return hr;
    ++*staled;
  }
  return S_OK;
}

}  // namespace

uint32_t PrerenderedFiles_TrackSignature(const QZPROJECT* project, const QZTRACK* track, int64_t start, int64_t end) {
  Hasher h;
  // The project's output format: a new frame size or rate is another picture.
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (const QZVIDEOCONTEXT* context = Project_GetVideoContext(project, active)) {
    h.Value(context->settings.width);
    h.Value(context->settings.height);
    h.Value(context->settings.pixelFormat);
    h.Value(context->settings.format.frameRate);
    h.Value(context->settings.format.pixelAspect);
    h.Value(context->settings.format.fieldWord);
    h.Value(context->settings.rotation);
  }
  h.Value(track->id);
  // Of the track's flags only mute is taken in, so a change to another flag does not alter this
  // part of the signature.
  h.Value(track->flags & QZTRACK_F_MUTE);
  h.Value(PrerenderedSignature_TrackForms(track));
  for (int i = 0; track->events && i < track->events->count; ++i) {
    const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
    // Events that do not touch the range are left out, so edits elsewhere on the track keep the
    // segment valid. For a range from 100 to 200, events ending at 100 or starting at 200 are
    // skipped.
    if (!e || e->start >= end) continue;
    if (e->start + e->length <= start) continue;
    HashEvent(&h, e);
  }
  // A sum of 0 becomes 1, so no real signature is ever 0.
  return h.a ? h.a : 1;
}

// Moves segments that no longer match to the stale list, then, if files are to be checked, brings
// matching ones back. The steps run under the modify lock, and the views hear of it once, at the
// end.
void PrerenderedFiles_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags) {
  if (!project || !Valid(project) || !Stale(project)) return;
  if (track && track->type != QZTRACK_VIDEO) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  const bool checkFiles = (flags & kPrerenderedCheckFiles) != 0;
  const QZTRACK* tracks[kPrerenderedMaxTracks];
  const int count = VideoTracks(project, tracks, kPrerenderedMaxTracks);
  int staled = 0;
  int index = -1;
  // For a null track the loop does not run and `index` stays -1; the test on `track` below keeps
  // that case out of the bus track's branch.
  for (int i = 0; track && i < count && i < kPrerenderedMaxTracks; ++i)
    if (tracks[i] == track) index = i;
  if (track && index < 0) {
    // A video track outside the timeline's list (the video bus track): what
    // its events cover goes stale.
    for (int i = Valid(project)->count - 1; i >= 0; --i)
      if (At(Valid(project), i) && OverlapsTrackEvents(At(Valid(project), i), track) &&
          SUCCEEDED(MakeStale(project, i)))
        ++staled;
  } else if (count == 0 || count > kPrerenderedMaxTracks) {
    // With no video tracks, or more than a segment can hold signatures for, there is nothing to
    // compare by, so all valid segments go stale.
    for (int i = Valid(project)->count - 1; i >= 0; --i)
      if (SUCCEEDED(MakeStale(project, i))) ++staled;
  } else {
    for (int i = 0; i < count; ++i) {
      if (track && tracks[i] != track) continue;
      // File dates of valid segments are checked only when all tracks are, not for a change to a
      // single track. The loop index is handed on as the track's position.
      if (FAILED(CheckTrack(project, tracks[i], i, count, checkFiles && !track, &staled))) break;
    }
  }
  // Comes after the staling, so a segment that matches again can return in the same call.
  const int back = checkFiles ? RevalidateStale(project) : 0;
  if (staled || back) Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
}

HRESULT PrerenderedFiles_AddFromRender(QZPROJECT* project, const wchar_t* path, int64_t start, int64_t length,
                                       uint32_t outputKinds, PrerenderedSegment** added) {
  if (added) *added = nullptr;
  // A range of 2 or less would have nothing left after the shortening below.
  if (!project || !path || !path[0] || length <= kSpanShortening) return E_INVALIDARG;
  if (!Valid(project) || !Stale(project)) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  PrerenderedSegment s{};
  s.kind = kSegmentKind;
  s.owner = project;
  s.id = ++project->prerenderedCounter;
  s.start = start;
  // A render of length 1000 from time 0 is stored with length 998 and end 998. Start and end must
  // be set before TakeSignatures reads them.
  s.length = length - kSpanShortening;
  s.end = s.start + s.length;
  s.renderFormat = static_cast<int32_t>(outputKinds);
  lstrcpynW(s.path, path, 260);
  // The date is taken from the file on disk because later checks compare against it; without the
  // file there is no segment.
  if (!FileDate(s.path, &s.dosDate, &s.dosTime)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  s.rotation = Project_GetActiveRotation(project);
  if (!TakeSignatures(project, &s)) return E_FAIL;
  // What the new file replaces goes stale for good.
  tQZLIST* valid = Valid(project);
  for (int i = valid->count - 1; i >= 0; --i) {
    PrerenderedSegment* old = At(valid, i);
    if (!old || !Overlaps(old, s.start, s.length)) continue;
    // Set before the move because the block is copied with its flags. RevalidateStale goes by it
    // to leave the replaced segment stale.
    old->flags |= kPrerenderedRangeChangedFlag;
    HRESULT hr = MakeStale(project, i);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = OpenMedia(&s);
  if (FAILED(hr)) return hr;
  void* item = nullptr;
  hr = QzList_AllocAndInsertItem(valid, ValidInsertIndex(valid, &s), sizeof(PrerenderedSegment), &item);
  if (FAILED(hr)) {
    // The local segment holds the reference here, and no list will release it, so it is given back
    // by hand.
    CloseMedia(&s);
    return hr;
  }
  auto* segment = static_cast<PrerenderedSegment*>(item);
  *segment = s;
  // Points into the list's own copy of the path, not the local one, which ends with this function.
  // The loop moves it past the last backslash, slash or colon.
  segment->fileName = segment->path;
  for (const wchar_t* p = segment->path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') segment->fileName = p + 1;
  Project_SetPrerenderedChangedFlag(project, TRUE);
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  // The caller gets the list's own block, which is good only until the segment is moved or
  // deleted.
  if (added) *added = segment;
  return S_OK;
}

void PrerenderedFiles_AdmitLoaded(QZPROJECT* project) {
  if (!project || !Valid(project)) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  tQZLIST* valid = Valid(project);
  for (int i = valid->count - 1; i >= 0; --i) {
    PrerenderedSegment* s = At(valid, i);
    // Segments already open are left out on purpose: taking their signatures again would make them
    // match whatever the timeline shows now, edits included.
    if (!s || s->media) continue;
    // Without a stored file date nothing tells the file is the one rendered:
    // the segment stays listed but is not served.
    if (s->dosDate == 0 && s->dosTime == 0) continue;
    // The checks stop at the first failure, so media is opened only for an unchanged file with
    // signatures taken. A dropped segment holds no media reference, so removing its block is
    // enough.
    if (!FileUnchanged(s) || !TakeSignatures(project, s) || FAILED(OpenMedia(s))) QzList_DeleteList(valid, i, 1, 0);
  }
}

const PrerenderedSegment* PrerenderedFiles_FindSegmentAt(QZPROJECT* project, int64_t time) {
  if (!project || !Valid(project)) return nullptr;
  // The engine asks while it holds the project for reading.
  tQZLIST* valid = Valid(project);
  for (int i = 0; i < valid->count; ++i) {
    const PrerenderedSegment* s = At(valid, i);
    // The end is exclusive: a segment from 0 with length 998 serves 997 but not 998. If several
    // hold the time, the first in the list wins, which has the earliest start and, among equal
    // starts, the greatest length.
    if (s && s->media && time >= s->start && time < s->start + s->length) return s;
  }
  return nullptr;
}

// Leaves the list alone: the caller removes the block afterwards, while the index is still right.
void PrerenderedFiles_ReleaseSegment(PrerenderedSegment* segment, BOOL deleteFiles) {
  if (!segment) return;
  CloseMedia(segment);
  // A file with another date than the stored one is no longer the one rendered, so it is kept even
  // when deletion was asked for.
  if (!deleteFiles || (segment->dosDate == 0 && segment->dosTime == 0) || !FileUnchanged(segment)) return;
  // The engine's readers let go of the file first.
  MediaList_GetGlobal()->ReleaseByPath(segment->path, TRUE, nullptr, FALSE);
  DeleteFileW(segment->path);
  for (const wchar_t* suffix : kCompanionSuffixes) {
    wchar_t companion[MAX_PATH + 8];
    // Copies at most 259 characters and a terminator; the eight extra places hold the
    // four-character suffix.
    lstrcpynW(companion, segment->path, MAX_PATH);
    lstrcatW(companion, suffix);
    DeleteFileW(companion);
  }
}

HRESULT PrerenderedFiles_DeleteStale(QZPROJECT* project) {
  if (!project) return E_INVALIDARG;
  if (!Stale(project)) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  tQZLIST* stale = Stale(project);
  // Going backwards keeps the remaining indexes right as items are removed.
  for (int i = stale->count - 1; i >= 0; --i) {
    PrerenderedSegment* s = At(stale, i);
    if (!s) return E_INVALIDARG;
    PrerenderedFiles_ReleaseSegment(s, TRUE);
    QzList_DeleteList(stale, i, 1, 0);
  }
  return S_OK;
}

HRESULT PrerenderedFiles_DeleteRange(QZPROJECT* project, int64_t start, int64_t length) {
  if (!project) return E_INVALIDARG;
  if (!Valid(project)) return E_FAIL;
  // Brings the lists up to date first, so what is deleted below is what matches the timeline now:
  // outdated segments have gone stale and keep their files, and matching stale ones are back. It
  // takes the project lock itself and so runs before the guard here.
  PrerenderedFiles_Invalidate(project, nullptr, kPrerenderedCheckFiles);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  tQZLIST* valid = Valid(project);
  for (int i = valid->count - 1; i >= 0; --i) {
    PrerenderedSegment* s = At(valid, i);
    if (!s || !Overlaps(s, start, length)) continue;
    PrerenderedFiles_ReleaseSegment(s, TRUE);
    QzList_DeleteList(valid, i, 1, 0);
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  return S_OK;
}

HRESULT PrerenderedFiles_DeleteSegment(QZPROJECT* project, const PrerenderedSegment* segment) {
  if (!project || !segment) return E_INVALIDARG;
  if (!Valid(project)) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  tQZLIST* valid = Valid(project);
  for (int i = valid->count - 1; i >= 0; --i) {
    PrerenderedSegment* s = At(valid, i);
    // Compared by address, so the caller must pass the list's own block, as FindSegmentAt returns
    // it; a copy with equal values is not found.
    if (s != segment) continue;
    PrerenderedFiles_ReleaseSegment(s, TRUE);
    // Frees the block that `segment` points to, so the caller must not use it after S_OK.
    QzList_DeleteList(valid, i, 1, 0);
    Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
    return S_OK;
  }
  return kPrerenderedNotListed;
}
