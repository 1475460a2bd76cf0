/*
 * Moves an event from the media it plays to a trimmed copy whose path is held in a used range. The
 * event's span is measured, mapped to source time and looked up in the range lists; the copy found
 * gets a media record, and a take patterned on the active one is added for it. Offsets are then
 * recomputed, because the copy starts at the range's start and not at the source's. Old takes are
 * deleted last, so a failure before that point leaves them on the event.
 */
#include "model/edit/overwrite.h"

#include <vector>

#include "framework/rounding.h"
#include "media/medialist.h"
#include "model/services/mediabins.h"
#include "model/core/event.h"
#include "model/edit/mediaops.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/video/stabilization.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"

namespace {

constexpr uint32_t QZMEDIA_F_FRAMERATE_SET = 0x1000;

// Deletes the event's takes, the active one too unless `keepActive`.
HRESULT DeleteTakes(QZPROJECT* project, QZEVENT* event, bool keepActive) {
  // The takes are gathered before the first deletion, since deleting while walking by index would
  // shift the entries still to be visited.
  std::vector<QZTAKE*> takes;
  for (int i = 0; i < Event_GetTakeCount(event); ++i)
    if (QZTAKE* take = Event_GetTake(event, i)) takes.push_back(take);
  if (takes.empty() && event->activeTake) takes.push_back(event->activeTake);
  HRESULT result = S_OK;
  for (QZTAKE* take : takes) {
    if (keepActive && take == event->activeTake) continue;
    HRESULT hr = Event_DeleteTake(project, event, take);
    // One failed deletion does not stop the others; the first failure is what the caller gets.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

// The used range with a copy for [s, s + n): the take's stream, then the
// source's first video (or audio) stream, then the source's merged list.
// QZ_S_NORANGE when the last list holds none, S_FALSE for a range without copy.
HRESULT FindCopyRange(const MediaStream* takeStream, const QZMEDIA* source, int64_t s, int64_t n, UsedRange** out) {
  const MediaStream* sourceStream = source->FindStream(3);
  if (!sourceStream) sourceStream = source->FindStream(2);
  const tQZLIST* lists[] = {takeStream->usedRanges, sourceStream ? sourceStream->usedRanges : nullptr,
                            source->usedRanges};
  UsedRange* last = nullptr;
  // `last` is overwritten on each pass, so the result after the loop speaks for the merged list
  // alone: a range without copy in the take's stream list does not count if the merged list has no
  // overlap.
  for (const tQZLIST* list : lists) {
    last = RangeList_FindOverlap(list, s, n);
    if (last && last->copyPath) {
      *out = last;
      return S_OK;
    }
  }
  return last ? S_FALSE : QZ_S_NORANGE;
}

}  // namespace

HRESULT Event_UseTrimmedCopy(QZPROJECT* project, QZEVENT* event, BOOL deleteOtherTakes,
                             UsedRangeWholeCallback callback) {
  if (!project || !event) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZTAKE* take = event->activeTake;
  if (!take || !take->media) return S_OK;
  QZMEDIA* takeMedia = take->media;

  // Generated media and unusable streams are told apart before the range is
  // measured: the measurement gives nothing for either.
  QZMEDIA* parent = (takeMedia->flags & QZMEDIA_F_PSEUDO) && takeMedia->source ? takeMedia->source : takeMedia;
  // Generated media has no copy to move to, so this is a success; the other takes still go when
  // asked, and the active one stays.
  if (parent->flags & QZMEDIA_F_GENERATED) return deleteOtherTakes ? DeleteTakes(project, event, true) : S_OK;
  MediaStream* stream = Take_GetStream(take);
  if (!stream || (takeMedia->flags & QZMEDIA_F_OFFLINE) || (stream->flags & 0x1)) return QZ_S_TAKESTREAMUNUSABLE;

  int64_t s = 0, n = 0;
  int32_t whole = 0;
  HRESULT hr = Event_GetUsedMediaRangeEx(event, &s, &n, &whole, 0, FALSE, callback);
  // The length decides here: zero ends the call with whatever the measurement reported.
  if (n == 0) return hr;
  QZMEDIA* source = takeMedia;
  // `source`, `s` and `n` are rewritten in place, while `takeMedia` keeps naming the media the
  // take really uses, which later steps need.
  hr = QZMEDIA::MapToSourceTime(&source, &s, &n);
  if (FAILED(hr)) return hr;
  if (source->flags & QZMEDIA_F_GENERATED) return deleteOtherTakes ? DeleteTakes(project, event, true) : S_OK;
  UsedRange* range = nullptr;
  hr = FindCopyRange(stream, source, s, n, &range);
  // A range without copy means nothing to move and becomes S_OK; QZ_S_NORANGE reaches the caller.
  if (hr != S_OK) return hr == S_FALSE ? S_OK : hr;

  QZMEDIA* copy = nullptr;
  // Without the copy's record the event keeps its takes: emptying it would
  // lose what it plays, and its media stays in use.
  if (FAILED(project->mediaList.FindOrCreateByPath(range->copyPath, &copy)) || !copy) return QZ_S_COPYMEDIAMISSING;
  copy->CopyPropertiesFrom(takeMedia);
  copy->CopyStabilizationFrom(takeMedia);

  // Kept by value so that it can be written to the new take's stream once that take is active.
  tQZVIDEOEXTENSION block;
  if (event->type == 3)
    block = stream->videoExtension;
  else
    VideoExtension_Init(&block, 0.0, 0, 1.0);
  const double r = Event_GetEffectiveRate(event);
  // A range without length takes it from the copy's stream, in event time and rounded to nearest:
  // 1001 at rate 2 gives 501. The value is stored in the range itself, so later calls find it.
  if (range->length == 0)
    if (const MediaStream* copied = copy->GetStreamOfType(event->type, take->streamIndex))
      range->length = static_cast<int64_t>(static_cast<double>(copied->length) / r + 0.5);

  // The pattern belongs to this function: each path after its creation must reach Take_Free.
  QZTAKE* pattern = nullptr;
  hr = Take_CreateCopy(event, copy, take, &pattern);
  if (FAILED(hr)) return hr;
  if (!(range->flags & UsedRange_Whole)) pattern->streamIndex = 0;

  if (takeMedia->flags & QZMEDIA_F_PSEUDO) {
    QZMEDIA* parent = nullptr;
    int64_t clipStart = 0, clipLength = 0;
    int32_t reversed = 0;
    hr = takeMedia->GetSourceMedia(&parent, &clipStart, &clipLength, &reversed);
    if (FAILED(hr)) {
      Take_Free(pattern);
      return hr;
    }
    // A reversed take starts reading at its far end. With offset 100, length 50 and rate 2, b is
    // 150 and m is 300; a sub-clip of 200 wraps m to 100.
    const int64_t b = reversed ? take->offset + event->length : take->offset;
    int64_t m = static_cast<int64_t>(static_cast<double>(b) * r);
    if (clipLength > 0) m %= clipLength;
    QZMEDIA* mapped = takeMedia;
    hr = QZMEDIA::MapToSourceTime(&mapped, &m, nullptr);
    const bool loops = static_cast<double>(event->length + take->offset) * r > static_cast<double>(clipLength);
    // The sub-clip's start is made relative to the copy: 1000 in the source is 100 in a copy
    // starting at 900. A negative start means the copy lacks the sub-clip's beginning, so it is
    // refused.
    if (SUCCEEDED(hr) && loops) {
      // The event plays past the sub-clip's end: a sub-clip of the copy keeps the loop.
      const int64_t clipRange[2] = {clipStart - range->start, clipLength};
      const int32_t values[3] = {reversed, 0, 0};
      StabilizeSettings settings;
      StabilizeSettings_Init(&settings, 0);
      QZMEDIA* clip = nullptr;
      hr = clipRange[0] < 0 ? E_UNEXPECTED
                            : Project_AddSubclip(project, copy->path, clipRange, values, takeMedia->name, &clip, FALSE,
                                                 &settings);
      if (SUCCEEDED(hr)) {
        pattern->media = clip;
        hr = Event_AddTake(project, event, clip, pattern, TRUE, TRUE);
      }
    } else if (SUCCEEDED(hr)) {
      // From source time back to event time: m 1300, range start 1000 and rate 2 give an offset of
      // 150.
      int64_t offset = static_cast<int64_t>(static_cast<double>(m - range->start) / r);
      pattern->offset = offset < 0 ? 0 : offset;
      pattern->length = range->length;
      hr = Event_AddTake(project, event, copy, pattern, TRUE, TRUE);
      if (SUCCEEDED(hr) && reversed) Event_Reverse(project, event);
    }
  } else {
    // The take's offset is already in event time, so only the range's start is divided by the
    // rate: 500 with a start of 600 at rate 2 gives 200.
    int64_t offset = pattern->offset - static_cast<int64_t>(static_cast<double>(range->start) / r);
    pattern->offset = offset < 0 ? 0 : offset;
    pattern->length = range->length;
    hr = Event_AddTake(project, event, copy, pattern, TRUE, TRUE);
  }
  Take_Free(pattern);
  if (FAILED(hr)) return hr;

  if (event->type == 3)
    if (MediaStream* played = Take_GetStream(event->activeTake)) {
      if (copy->flags & QZMEDIA_F_WHOLE) {
        played->SetFrameRate(block.frameRate);
        copy->flags |= QZMEDIA_F_FRAMERATE_SET;
      }
      if (!(stream->flags & 0x80)) {
        played->flags &= ~0x80u;
        played->videoExtension = block;
      }
    }
  // Done before old takes are deleted, while `takeMedia` and its replacement are both still in use
  // by the event.
  if (event->activeTake && event->activeTake->media) {
    hr = MediaBins_ReplaceMedia(takeMedia, event->activeTake->media, project);
    if (FAILED(hr)) return hr;
  }
  if (deleteOtherTakes) return DeleteTakes(project, event, true);
  return S_OK;
}
