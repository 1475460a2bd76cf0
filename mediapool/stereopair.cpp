/*
 * Pairs two video media into one stereoscopic sub-clip over the time code window they share.
 * S3D_CanPairAsSubclip scans the selection and changes nothing; S3D_PairAsSubclip repeats that
 * check, then creates the sub-clip from the scan's media and window under the modify lock and
 * inside one undo step.
 */
#include "mediapool/stereopair.h"

#include "media/mediarecord.h"
#include "media/readers/stereo3dlayout.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/edit/mediaops.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "video/output/stereooutput.h"

namespace {

constexpr wchar_t kPairStep[] = L"S3D_PairAsStereoscopic3DSubclip";

bool ProjectShowsTwoViews(QZPROJECT* project) {
  int32_t mode = 0;
  Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), nullptr, nullptr, nullptr, nullptr,
                         &mode, nullptr);
  return Stereo3D_GetViewCount(mode) > 1;
}

}  // namespace

bool S3D_CanPairAsSubclip(QZPROJECT* project, const std::vector<QZMEDIA*>& media, StereoPairScan* scan) {
  StereoPairScan found;
  int candidates = 0, stills = 0;
  int64_t end = 0;
  for (QZMEDIA* m : media) {
    if (candidates == 2) break;
    if (!m || (m->flags & QZMEDIA_F_OFFLINE)) continue;
    const MediaStream* video = m->GetStreamOfType(kMediaStreamVideo, 0);
    if (!video) continue;
    found.media[candidates] = m;
    found.timeCodeIn[candidates] = m->timeCodeStart;
    found.length[candidates] = video->length;
    const int64_t mediaEnd = m->timeCodeStart + video->length;
    if (candidates == 0) {
      found.windowStart = m->timeCodeStart;
      end = mediaEnd;
    } else {
      // The window is the overlap, from the later start to the earlier end: spans 10 to 110 and 40
      // to 140 give start 40 and length 70.
      if (m->timeCodeStart > found.windowStart) found.windowStart = m->timeCodeStart;
      if (mediaEnd < end) end = mediaEnd;
    }
    if (video->length == 0) ++stills;
    ++candidates;
  }
  found.windowLength = candidates ? end - found.windowStart : 0;
  if (scan) *scan = found;
  if (candidates < 2) return false;
  // Refuses media that do not overlap, and a still with a clip, as a still's span is empty; two
  // stills pass.
  if (found.windowLength <= 0 && stills < 2) return false;
  return project && ProjectShowsTwoViews(project);
}

HRESULT S3D_PairAsSubclip(QZPROJECT* project, const std::vector<QZMEDIA*>& media, QZMEDIA** made) {
  if (made) *made = nullptr;
  StereoPairScan scan;
  if (!S3D_CanPairAsSubclip(project, media, &scan)) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpStereoPair, kPairStep);
  if (FAILED(hr)) return hr;
  hr = UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  // Turns the shared start into an offset within each media: time codes 10 and 40 with a window at
  // 40 give 30 and 0.
  const int64_t starts[2] = {scan.windowStart - scan.timeCodeIn[0], scan.windowStart - scan.timeCodeIn[1]};
  // Two stills with different time codes give a negative window, held at 0 here.
  const int64_t length = scan.windowLength > 0 ? scan.windowLength : 0;
  Stereo3DLayout layout;
  Stereo3DLayout::Init(&layout, 0);
  QZMEDIA* pair = nullptr;
  if (SUCCEEDED(hr)) hr = Project_CreatePairedSubclip(project, scan.media, starts, length, &layout, &pair);
  if (SUCCEEDED(hr) && pair) {
    MediaBins_AddMediaToCurrentBin(project, pair);
    if (MediaStream* video = pair->GetStreamOfType(kMediaStreamVideo, 0)) video->stereoLayout = kStreamStereoPairedViews;
    if (made) *made = pair;
  }
  UndoMarkModified(project);
  // Once UndoBegin has succeeded every path comes through here, so the step is closed on failure
  // too.
  UndoEnd(project, FAILED(hr));
  return hr;
}
