/*
 * Maps a track's flat keyframe row numbers to the plug-in chains, motion blocks or audio host that
 * hold the keyframes, and reads or edits them there. KeyframeRows_Describe counts the rows of each
 * kind, MapRow walks those counts, and Resolve turns the result into a row set. Most Track_
 * functions take the project lock, resolve the row and then act on it. A shift runs in order:
 * Track_SelectKeyframesInRanges stores the starting times, Track_ShiftKeyframes may follow
 * repeatedly, and Track_FinishKeyframeShift commits or restores.
 */
#include "model/core/keyframerows.h"

#include <algorithm>
#include <vector>

#include "model/services/fxwindows.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/trackmotion.h"
#include "model/core/videopluginkeyframes.h"
#include "model/core/videoeffectchain.h"
#include "model/services/keyframehost.h"
#include "model/services/undorecordkinds.h"
#include "model/core/keyframerowset.h"
#include "model/core/trackmotionkeyframes.h"

namespace {

constexpr int32_t kCompositingCustom = 1000;
constexpr int32_t kCompositingTwoD = 12;
// Parent rows are counted only while this bit of the track's switches is set.
constexpr uint32_t kVideoSwitchParent = 0x40;
// Marks a keyframe that moved ones have passed over. As the largest time it sorts behind the
// others and can be recognised when the shift ends.
constexpr int64_t kPushedTime = INT64_MAX;

// A video track of another kind gets no rows at all; it is not treated as audio either.
bool KeyframeRowsIsVideo(const QZTRACK* track) { return track->type == QZTRACK_VIDEO && track->video.kind == 34; }

// A row resolved to the rows of its owner.
struct RowRef {
  int kind = kKeyframeRowNone;
  int index = -1;             // within the kind (chain index for plug-ins)
  // Null means that the row did not resolve, which is what the bool conversion tests.
  IKeyframeRowSet* set = nullptr;
  // Row number inside `set`; it stays 0 for plug-ins.
  int setRow = 0;
  // Filled for the three plug-in kinds, as `motion` is for the two motion kinds. Both stay null
  // for audio rows.
  IVideoPluginKeyframes* plugin = nullptr;
  ITrackMotionKeyframes* motion = nullptr;
  explicit operator bool() const { return set != nullptr; }
};

// The bounds check lets an outdated index from a descriptor's cache end as null instead of
// reaching past the chain.
IVideoPluginKeyframes* PluginAt(const CVideoEffectChain* chain, int index) {
  if (!chain || index < 0 || index >= chain->Count()) return nullptr;
  return VideoPlugin_GetKeyframes(chain->GetAt(index));
}

// A plug-in without a keyframe interface does not count as hidden. It still takes a row number,
// but Resolve finds no row set for it.
bool PluginHidden(const CVideoEffectChain* chain, int index) {
  const IVideoPluginKeyframes* plugin = PluginAt(chain, index);
  return plugin && plugin->IsHidden();
}

// Rows of a plug-in chain, and whether it hides a plug-in.
int CountChainRows(const CVideoEffectChain* chain, int32_t* hidden) {
  int rows = 0;
  for (int i = 0; chain && i < chain->Count(); ++i) {
    // `hidden` is only raised here and not cleared, so the caller has to start it at 0.
    if (PluginHidden(chain, i))
      *hidden = 1;
    else
      ++rows;
  }
  return rows;
}

int TotalKeyframes(const IKeyframeRowSet* set) {
  int total = 0;
  for (int r = 0; set && r < set->RowCount(); ++r) total += set->KeyframeCount(r);
  return total;
}

// Block 0 is the track's own motion, block 1 that of its parent.
ITrackMotionKeyframes* BlockMotion(const QZTRACK* track, int block) {
  return TrackMotion_GetKeyframes(track->video.blocks[block].motion);
}

// A motion with no keyframes takes no rows. One keyframe in any of its rows is enough to show them
// all: a single row in the kCompositingTwoD mode, three otherwise.
int MotionRows(const QZTRACK* track, int block) {
  ITrackMotionKeyframes* motion = BlockMotion(track, block);
  if (!motion || TotalKeyframes(motion) == 0) return 0;
  return track->video.blocks[block].mode == kCompositingTwoD ? 1 : 3;
}

const CVideoEffectChain* KindChain(const QZTRACK* track, int kind) {
  switch (kind) {
    case kKeyframeRowFx: return track->video.fxChain;
    case kKeyframeRowCompositor: return track->video.blocks[0].chain;
    case kKeyframeRowParentCompositor: return track->video.blocks[1].chain;
    default: return nullptr;
  }
}

bool IsPluginKind(int kind) {
  return kind == kKeyframeRowFx || kind == kKeyframeRowCompositor || kind == kKeyframeRowParentCompositor;
}

// The descriptor to use: the caller's, or one described now.
KeyframeRowDescriptor* UseDescriptor(QZTRACK* track, KeyframeRowDescriptor* given, KeyframeRowDescriptor* local) {
  // A given descriptor is used without recounting, so the caller has to describe the track again
  // once its rows change. MapRow also keeps its cache there from call to call.
  if (given) return given;
  KeyframeRows_Describe(track, local);
  return local;
}

// Takes each kind's row count off the number until it falls inside a kind. If the first kind has 2
// rows and the next has 3, row 3 becomes 3 - 2 = 1 and lands on the second row of that next kind.
// For plug-in kinds the remainder is then turned into a chain index that skips hidden plug-ins.
int MapRow(QZTRACK* track, int row, KeyframeRowDescriptor* d, int* outIndex) {
  if (outIndex) *outIndex = -1;
  if (row < 0) return kKeyframeRowNone;
  int kind = kKeyframeRowNone, index = -1;
  // The last row found is remembered, so a run of calls for the same row skips both the walk and
  // the chain search.
  if (d->cacheRow == row && d->cacheRow >= 0) {
    kind = d->cacheKind;
    index = d->cacheIndex;
  } else {
    int n = row;
    for (int k = kKeyframeRowFx; k <= kKeyframeRowAudio; ++k) {
      if (n < d->rows[k]) {
        kind = k;
        index = n;
        break;
      }
      n -= d->rows[k];
    }
    if (kind == kKeyframeRowNone) return kKeyframeRowNone;
    if (IsPluginKind(kind)) index = Chain_VisiblePluginIndex(KindChain(track, kind), index);
    // Counts that no longer match the chain end here, before anything is cached.
    if (index < 0) return kKeyframeRowNone;
    d->cacheRow = row;
    d->cacheKind = kind;
    d->cacheIndex = index;
  }
  if (kind == kKeyframeRowMotion || kind == kKeyframeRowParentMotion) {
    // Tested for cached answers too, since the motion's last keyframe may have been deleted after
    // the row was cached.
    if (TotalKeyframes(BlockMotion(track, kind == kKeyframeRowMotion ? 0 : 1)) == 0) return kKeyframeRowNone;
  }
  if (outIndex) *outIndex = index;
  return kind;
}

// Callers reach keyframes through the returned pointers only while they hold the project lock.
// After releasing it, they may use just the kind, the index and the null tests.
RowRef Resolve(QZTRACK* track, int row, KeyframeRowDescriptor* d) {
  RowRef ref;
  int index = -1;
  const int kind = MapRow(track, row, d, &index);
  if (kind == kKeyframeRowNone) return ref;
  ref.kind = kind;
  ref.index = index;
  switch (kind) {
    case kKeyframeRowFx:
    case kKeyframeRowCompositor:
    case kKeyframeRowParentCompositor:
      // A plug-in is a single row, so `index` picks the plug-in in the chain and `setRow` stays 0.
      ref.plugin = PluginAt(KindChain(track, kind), index);
      ref.set = ref.plugin;
      break;
    case kKeyframeRowMotion:
    case kKeyframeRowParentMotion:
      ref.motion = BlockMotion(track, kind == kKeyframeRowMotion ? 0 : 1);
      ref.set = ref.motion;
      ref.setRow = index;
      break;
    case kKeyframeRowAudio:
      ref.set = KeyframeHost_GetRows(track->keyframeHost);
      ref.setRow = index;
      break;
  }
  // The descriptor can be older than the row set; a row beyond the present count is treated as not
  // found.
  if (ref.set && (ref.setRow < 0 || ref.setRow >= ref.set->RowCount())) ref.set = nullptr;
  return ref;
}

// The row's keyframes ordered by time; a tracked index follows its keyframe.
bool SortRow(const RowRef& ref, int* tracked) {
  // Compares each keyframe with those after it and swaps when the later one has the smaller time.
  // Times 30, 10, 20 become 10, 30, 20 and then 10, 20, 30; a tracked index of 0 goes to 1 and
  // then to 2.
  bool swapped = false;
  const int n = ref.set->KeyframeCount(ref.setRow);
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      // Both are read again for each pair, because a swap changes what position i holds.
      KeyframeInfo a{}, b{};
      if (!ref.set->GetKeyframe(ref.setRow, i, &a) || !ref.set->GetKeyframe(ref.setRow, j, &b)) continue;
      if (b.time >= a.time) continue;
      // After a failed swap nothing has moved, so the tracked index must not change either.
      if (FAILED(ref.set->SwapKeyframes(ref.setRow, i, j))) continue;
      swapped = true;
      if (tracked) {
        if (*tracked == i)
          *tracked = j;
        else if (*tracked == j)
          *tracked = i;
      }
    }
  }
  return swapped;
}

// Calls the function with every row of the track.
template <typename F>
void ForEachRow(QZTRACK* track, F&& f) {
  // The total is taken once, and rows that do not resolve are skipped. Should the function remove
  // a motion's last keyframe, MapRow refuses the remaining rows of that motion. The caller holds
  // the lock.
  KeyframeRowDescriptor d{};
  KeyframeRows_Describe(track, &d);
  const int total = KeyframeRows_Total(&d);
  for (int row = 0; row < total; ++row) {
    RowRef ref = Resolve(track, row, &d);
    if (ref) f(ref);
  }
}

// Ranges include their start but not their end: one at 100 with length 50 holds 100 and 149, not
// 150. `offset` moves the ranges before the test.
bool InRanges(int64_t time, const KeyframeTimeRange* ranges, int count, int64_t offset) {
  for (int i = 0; i < count; ++i)
    if (time >= ranges[i].start + offset && time - offset < ranges[i].start + ranges[i].length) return true;
  return false;
}

void LoadRowName(UINT id, const wchar_t* fallback, wchar_t* text, int size) {
  // A length of 0 means that no string was loaded, and the built-in text takes its place.
  if (QzLoadString(nullptr, id, text, size) == 0) lstrcpynW(text, fallback, size);
}

}  // namespace

void KeyframeRows_Describe(QZTRACK* track, KeyframeRowDescriptor* d) {
  if (!d) return;
  *d = KeyframeRowDescriptor{};
  // No valid row is negative, so -1 keeps MapRow from taking the cache as filled.
  d->cacheRow = -1;
  // A null track leaves zero rows, and each row number then maps to kKeyframeRowNone.
  if (!track) return;
  if (KeyframeRowsIsVideo(track)) {
    const QZVIDEOTRACKSETTINGS& video = track->video;
    d->rows[kKeyframeRowFx] = CountChainRows(video.fxChain, &d->hidden[0]);
    d->rows[kKeyframeRowMotion] = MotionRows(track, 0);
    // The mode of the track's own block also decides whether the parent's compositor rows are
    // counted.
    const bool custom = video.blocks[0].mode == kCompositingCustom;
    if (custom) d->rows[kKeyframeRowCompositor] = CountChainRows(video.blocks[0].chain, &d->hidden[1]);
    if (video.switches & kVideoSwitchParent) {
      d->rows[kKeyframeRowParentMotion] = MotionRows(track, 1);
      if (custom) d->rows[kKeyframeRowParentCompositor] = CountChainRows(video.blocks[1].chain, &d->hidden[2]);
    }
  } else if (track->type == QZTRACK_AUDIO) {
    if (IKeyframeRowSet* host = KeyframeHost_GetRows(track->keyframeHost)) d->rows[kKeyframeRowAudio] = host->RowCount();
  }
}

int KeyframeRows_Total(const KeyframeRowDescriptor* d) {
  int total = 0;
  for (int k = kKeyframeRowFx; d && k <= kKeyframeRowAudio; ++k) total += d->rows[k];
  return total;
}

// Turns the n-th plug-in that is not hidden, counted from 0, into its place in the chain. With the
// second of three plug-ins hidden, n = 1 gives index 2.
int Chain_VisiblePluginIndex(const CVideoEffectChain* chain, int n) {
  if (!chain || n < 0) return -1;
  for (int i = 0; i < chain->Count(); ++i) {
    if (PluginHidden(chain, i)) continue;
    if (n-- == 0) return i;
  }
  return -1;
}

// `index` receives the place within the kind: a chain index for plug-ins, a row of the set for
// motion and audio. It stays -1 when the row is not found.
int Track_MapKeyframeRow(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int* index) {
  if (index) *index = -1;
  if (!track) return kKeyframeRowNone;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  KeyframeRowDescriptor local;
  return MapRow(track, row, UseDescriptor(track, descriptor, &local), index);
}

int Track_GetKeyframeRowCount(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor) {
  if (!track) return 0;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  // A plug-in may have been hidden after its row was cached in the descriptor; its row then
  // reports no keyframes.
  if (!ref || (ref.plugin && ref.plugin->IsHidden())) return 0;
  return ref.set->KeyframeCount(ref.setRow);
}

HRESULT Track_GetKeyframeRowName(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, wchar_t* text, int size,
                                 BOOL* enabled) {
  if (!track || !text || size <= 0) return E_POINTER;
  // Both outputs get defined values first, so a row that does not resolve leaves an empty name and
  // TRUE.
  text[0] = 0;
  if (enabled) *enabled = TRUE;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  if (!ref) return E_INVALIDARG;
  if (ref.plugin) {
    wchar_t name[260] = {};
    ref.plugin->GetRowName(name, 260);
    // Ends the string even if the plug-in filled the whole buffer.
    name[259] = 0;
    // An effect row shows the plug-in's name alone. The compositor rows put it into a format, so a
    // plug-in named Add gives "Composite Mode (Add)" with the fallback text.
    if (ref.kind == kKeyframeRowFx) {
      lstrcpynW(text, name, size);
    } else {
      wchar_t format[260];
      const bool parent = ref.kind == kKeyframeRowParentCompositor;
      LoadRowName(parent ? IDS_KEYFRAME_ROW_PARENT_COMPOSITOR : IDS_KEYFRAME_ROW_COMPOSITOR,
                  parent ? L"Parent Composite Mode ($s)" : L"Composite Mode ($s)", format, 260);
      QzCchPrintF(text, size, 0, format, name);
    }
    if (enabled) *enabled = !ref.plugin->IsRowBypassed();
    return S_OK;
  }
  if (ref.motion) {
    // Indexed by the motion row: position, shadow, glow. The ids and the fallback texts have to
    // keep the same order.
    static const UINT own[3] = {IDS_KEYFRAME_ROW_POSITION, IDS_KEYFRAME_ROW_SHADOW, IDS_KEYFRAME_ROW_GLOW};
    static const UINT parent[3] = {IDS_KEYFRAME_ROW_PARENT_TRANSFORM, IDS_KEYFRAME_ROW_PARENT_SHADOW,
                                   IDS_KEYFRAME_ROW_PARENT_GLOW};
    static const wchar_t* const ownText[3] = {L"Position", L"2D Shadow", L"2D Glow"};
    static const wchar_t* const parentText[3] = {L"Parent Transform", L"Parent 2D Shadow", L"Parent 2D Glow"};
    const bool isParent = ref.kind == kKeyframeRowParentMotion;
    LoadRowName(isParent ? parent[ref.setRow] : own[ref.setRow], isParent ? parentText[ref.setRow] : ownText[ref.setRow],
                text, size);
    // The first motion row has no flag to consult and keeps the TRUE set above.
    const uint32_t flags = ref.motion->MotionFlags();
    if (enabled && ref.setRow == 1) *enabled = (flags & QZTRACKMOTION_F_SHADOW) != 0;
    if (enabled && ref.setRow == 2) *enabled = (flags & QZTRACKMOTION_F_GLOW) != 0;
    return S_OK;
  }
  static const UINT audio[3] = {IDS_KEYFRAME_ROW_SURROUND, IDS_KEYFRAME_ROW_CENTER, IDS_KEYFRAME_ROW_SMOOTHNESS};
  static const wchar_t* const audioText[3] = {L"Surround Position", L"Center Level", L"Smoothness"};
  // An audio row past the third succeeds with an empty name.
  if (ref.setRow < 3) LoadRowName(audio[ref.setRow], audioText[ref.setRow], text, size);
  return S_OK;
}

HRESULT Track_SetKeyframeRowEnabled(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, BOOL enabled) {
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  if (!ref) return E_INVALIDARG;
  // Motion and audio rows have no bypass to set here.
  if (!ref.plugin) return S_FALSE;
  // Bypassed is the opposite of enabled, so equality means the row is already as asked.
  if (ref.plugin->IsRowBypassed() == !enabled) return S_FALSE;
  return ref.plugin->SetRowBypass(!enabled);
}

BOOL Track_GetKeyframeAt(QZTRACK* track, int row, int index, KeyframeRowDescriptor* descriptor,
                         int32_t* interpolation, int64_t* time, BOOL* selected, int32_t* reserved,
                         int64_t* shiftOrigin) {
  // `reserved` is 0 even on failure; the other outputs are written only when the keyframe was
  // read.
  if (reserved) *reserved = 0;
  if (!track) return FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  KeyframeInfo info{};
  if (!ref || !ref.set->GetKeyframe(ref.setRow, index, &info)) return FALSE;
  if (interpolation) *interpolation = info.interpolation;
  if (time) *time = info.time;
  if (selected) *selected = (info.flags & QZKEYFRAME_F_SELECTED) != 0;
  if (shiftOrigin) *shiftOrigin = info.shiftOrigin;
  return TRUE;
}

// Reads the keyframe, replaces the parts whose arguments are not null and writes it back. The row
// is not sorted afterwards, so a new time can break the order Track_FindKeyframeAtTime relies on
// until Track_SortKeyframeRow runs.
BOOL Track_SetKeyframeAt(QZTRACK* track, int row, int index, KeyframeRowDescriptor* descriptor,
                         const int32_t* interpolation, const int64_t* time, const BOOL* selected,
                         const int64_t* shiftOrigin, const BOOL* moved) {
  if (!track) return FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  KeyframeInfo info{};
  if (!ref || !ref.set->GetKeyframe(ref.setRow, index, &info)) return FALSE;
  if (interpolation) info.interpolation = *interpolation;
  if (time) info.time = *time < 0 ? 0 : *time;
  if (selected) info.flags = *selected ? info.flags | QZKEYFRAME_F_SELECTED : info.flags & ~QZKEYFRAME_F_SELECTED;
  if (shiftOrigin) info.shiftOrigin = *shiftOrigin;
  if (moved) info.flags = *moved ? info.flags | QZKEYFRAME_F_MOVED : info.flags & ~QZKEYFRAME_F_MOVED;
  return SUCCEEDED(ref.set->SetKeyframe(ref.setRow, index, info));
}

HRESULT Track_DeleteKeyframe(QZTRACK* track, int row, int index, KeyframeRowDescriptor* descriptor) {
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  if (!ref || index < 0 || index >= ref.set->KeyframeCount(ref.setRow)) return E_INVALIDARG;
  return ref.set->DeleteKeyframe(ref.setRow, index);
}

HRESULT Track_InsertKeyframe(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int64_t time, int* index) {
  if (index) *index = -1;
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  if (!ref) return E_INVALIDARG;
  int at = -1;
  // The result goes through a local, which keeps `*index` at -1 when the insertion fails.
  HRESULT hr = ref.set->InsertKeyframe(ref.setRow, time < 0 ? 0 : time, &at);
  if (SUCCEEDED(hr) && index) *index = at;
  return hr;
}

HRESULT Track_MoveKeyframe(QZTRACK* track, int row, int* index, int* count, KeyframeRowDescriptor* descriptor,
                           int64_t time, BOOL sort) {
  if (count) *count = 0;
  if (!track || !index) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  KeyframeInfo info{};
  if (!ref || !ref.set->GetKeyframe(ref.setRow, *index, &info)) return E_INVALIDARG;
  info.time = time < 0 ? 0 : time;
  HRESULT hr = ref.set->SetKeyframe(ref.setRow, *index, info);
  // The sort updates `*index` to the keyframe's new position. Without it the row may be left out
  // of time order.
  if (SUCCEEDED(hr) && sort) SortRow(ref, index);
  // Filled in even when writing the keyframe failed.
  if (count) *count = ref.set->KeyframeCount(ref.setRow);
  return hr;
}

HRESULT Track_SwapKeyframes(QZTRACK* track, int row, int a, int b, KeyframeRowDescriptor* descriptor) {
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  if (!ref) return E_INVALIDARG;
  const int n = ref.set->KeyframeCount(ref.setRow);
  // The range test comes first, so two equal indexes outside the row are an error and not S_FALSE.
  if (a < 0 || b < 0 || a >= n || b >= n) return E_INVALIDARG;
  if (a == b) return S_FALSE;
  return ref.set->SwapKeyframes(ref.setRow, a, b);
}

// Finds the last keyframe at or before `time`, which needs a row sorted by time. The result 0 is
// ambiguous: it also stands for a time before the first keyframe, an empty row and a row that does
// not resolve.
int Track_FindKeyframeAtTime(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int64_t time) {
  if (!track) return 0;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  if (!ref) return 0;
  const int n = ref.set->KeyframeCount(ref.setRow);
  auto timeAt = [&](int i) {
    KeyframeInfo info{};
    ref.set->GetKeyframe(ref.setRow, i, &info);
    return info.time;
  };
  if (n < 3) return n == 2 && time >= timeAt(1) ? 1 : 0;
  // With times 0, 10, 20 and a search for 15, mid 1 fits and is kept, then mid 2 is too late and
  // the loop ends with 1. Among equal times the last one wins.
  int lo = 0, hi = n - 1, found = 0;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (timeAt(mid) <= time) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// TRUE only when something was swapped; a row already in order and an unknown row both give FALSE.
BOOL Track_SortKeyframeRow(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int* tracked) {
  if (!track) return FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  KeyframeRowDescriptor local;
  RowRef ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  return ref && SortRow(ref, tracked);
}

BOOL Track_HasKeyframeRows(QZTRACK* track, int which) {
  if (!track) return FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_READ);
  KeyframeRowDescriptor d;
  KeyframeRows_Describe(track, &d);
  // A value outside the row kinds asks about rows of any kind.
  if (which >= kKeyframeRowFx && which <= kKeyframeRowAudio) return d.rows[which] > 0;
  return KeyframeRows_Total(&d) > 0;
}

HRESULT Track_OpenKeyframeRowEditor(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int64_t time) {
  if (!track) return E_POINTER;
  // Kept outside the locked block, because the window is opened after the lock is released.
  RowRef ref;
  {
    ProjectLockGuard lock(track->project, QZLOCK_READ);
    KeyframeRowDescriptor local;
    ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  }
  if (!ref) return E_INVALIDARG;
  switch (ref.kind) {
    case kKeyframeRowFx:
    case kKeyframeRowCompositor:
    case kKeyframeRowParentCompositor: {
      // Indexed by row kind. The zero entries belong to kinds without a plug-in chain, which do
      // not reach this case.
      const int32_t kinds[] = {0, kVideoFxTrackChain, 0, kVideoFxCompositorChain, 0, kVideoFxParentCompositorChain};
      const VideoFxTarget target{kinds[ref.kind], track, ref.index};
      return VideoFxWindow_OpenTarget(&target, time);
    }
    case kKeyframeRowMotion:
    case kKeyframeRowParentMotion:
      return TrackMotionWindow_Open(track, ref.kind == kKeyframeRowParentMotion, time);
    default:
      return S_FALSE;  // the audio rows are edited in place
  }
}

HRESULT Track_FocusKeyframeRowEditor(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor) {
  if (!track) return E_POINTER;
  RowRef ref;
  {
    ProjectLockGuard lock(track->project, QZLOCK_READ);
    KeyframeRowDescriptor local;
    ref = Resolve(track, row, UseDescriptor(track, descriptor, &local));
  }
  if (!ref) return E_INVALIDARG;
  if (!ref.plugin) return S_FALSE;
  const int32_t kinds[] = {0, kVideoFxTrackChain, 0, kVideoFxCompositorChain, 0, kVideoFxParentCompositorChain};
  const VideoFxTarget target{kinds[ref.kind], track, ref.index};
  VideoFxTarget open{};
  // Only a window already open for this kind of chain is redirected; none is opened here.
  if (!VideoFxWindow_GetOpenTarget(target.kind, &open)) return S_FALSE;
  // The window already shows this plug-in.
  if (open.owner == target.owner && open.chainIndex == target.chainIndex) return S_FALSE;
  return VideoFxWindow_SetOpenTarget(&target);
}

// Begins an undo step named after the row. S_FALSE means that the track is not a matching video
// track and no step was begun.
HRESULT Track_BeginKeyframeRowUndo(QZTRACK* track, int row, KeyframeRowDescriptor* descriptor, int opCode) {
  if (!track) return E_POINTER;
  if (!KeyframeRowsIsVideo(track)) return S_FALSE;
  wchar_t name[260];
  HRESULT hr = Track_GetKeyframeRowName(track, row, descriptor, name, 260, nullptr);
  if (FAILED(hr)) return hr;
  return UndoBegin(track->project, opCode, name);
}

// Replaces the selection in all rows: keyframes outside the range lose their mark. It does not
// prepare a shift, as it neither stores origins nor sets the track flag.
HRESULT Track_SelectKeyframesInRange(QZTRACK* track, int64_t start, int64_t length) {
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  ForEachRow(track, [&](const RowRef& ref) {
    for (int i = 0; i < ref.set->KeyframeCount(ref.setRow); ++i) {
      KeyframeInfo info{};
      if (!ref.set->GetKeyframe(ref.setRow, i, &info)) continue;
      // Comparing the difference avoids forming start + length, which could overflow for a very
      // long range.
      const bool in = info.time >= start && info.time - start < length;
      const uint32_t flags = in ? info.flags | QZKEYFRAME_F_SELECTED : info.flags & ~QZKEYFRAME_F_SELECTED;
      if (flags == info.flags) continue;
      info.flags = flags;
      ref.set->SetKeyframe(ref.setRow, i, info);
    }
  });
  return S_OK;
}

// Prepares a shift by marking the keyframes and storing their present times as origins. With a
// count of 0 every keyframe is selected.
HRESULT Track_SelectKeyframesInRanges(QZTRACK* track, const KeyframeTimeRange* ranges, int count) {
  if (!track) return E_POINTER;
  if (count < 0 || (count > 0 && !ranges)) return E_INVALIDARG;
  if (!KeyframeRowsIsVideo(track)) return S_FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  ForEachRow(track, [&](const RowRef& ref) {
    // Has to come before the row's first write, so that the undo record holds the earlier state.
    UndoRecordTrack(track->project, track, kUndoKindVideoTrackData, 0);
    for (int i = 0; i < ref.set->KeyframeCount(ref.setRow); ++i) {
      KeyframeInfo info{};
      if (!ref.set->GetKeyframe(ref.setRow, i, &info)) continue;
      const bool in = count == 0 || InRanges(info.time, ranges, count, 0);
      info.flags = (in ? info.flags | QZKEYFRAME_F_SELECTED : info.flags & ~QZKEYFRAME_F_SELECTED) & ~QZKEYFRAME_F_MOVED;
      info.shiftOrigin = info.time;
      ref.set->SetKeyframe(ref.setRow, i, info);
    }
  });
  // Track_ShiftKeyframes and Track_FinishKeyframeShift do nothing without this flag.
  track->flags |= QZTRACK_F_KEYFRAME_SHIFT;
  return S_OK;
}

// `offset` counts from the stored origins, not from the previous call: a selected keyframe with
// origin 100 goes to 130 for an offset of 30, and to 150 for a following 50. Unselected keyframes
// start again from their origins too, so one passed over earlier comes back once the moved ones
// have left it.
HRESULT Track_ShiftKeyframes(QZTRACK* track, int64_t offset, const KeyframeTimeRange* ranges, int count) {
  if (!track) return E_POINTER;
  if (count < 0 || (count > 0 && !ranges)) return E_INVALIDARG;
  if (!(track->flags & QZTRACK_F_KEYFRAME_SHIFT)) return S_FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  ForEachRow(track, [&](const RowRef& ref) {
    const int n = ref.set->KeyframeCount(ref.setRow);
    // The row is worked out on a copy, since finding passed-over keyframes needs the new times of
    // all moved ones.
    std::vector<KeyframeInfo> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      KeyframeInfo& info = keys[static_cast<size_t>(i)];
      if (!ref.set->GetKeyframe(ref.setRow, i, &info)) continue;
      if (info.flags & QZKEYFRAME_F_SELECTED) {
        const int64_t moved = info.shiftOrigin + offset;
        info.time = moved < 0 ? 0 : moved;
        info.flags |= QZKEYFRAME_F_MOVED;
      } else {
        info.time = info.shiftOrigin;
        info.flags &= ~QZKEYFRAME_F_MOVED;
      }
    }
    // Keyframes that the moved ones of a range now pass over go behind all others.
    for (int r = 0; r < count; ++r) {
      // The span between the earliest and latest moved keyframe of this range, both ends included.
      // Selected keyframes from 100 and 200 moved by 100 span 200 to 300, so an unselected one at
      // 250 is pushed.
      int64_t first = INT64_MAX, last = INT64_MIN;
      for (const KeyframeInfo& info : keys)
        if ((info.flags & QZKEYFRAME_F_MOVED) && InRanges(info.shiftOrigin, &ranges[r], 1, 0)) {
          first = std::min(first, info.time);
          last = std::max(last, info.time);
        }
      // No moved keyframe started in this range, so it has no span.
      if (first > last) continue;
      for (KeyframeInfo& info : keys)
        if (!(info.flags & QZKEYFRAME_F_SELECTED) && info.time >= first && info.time <= last) info.time = kPushedTime;
    }
    // The copies go back by their old indexes, so this must finish before the sort changes the
    // order.
    for (int i = 0; i < n; ++i) ref.set->SetKeyframe(ref.setRow, i, keys[static_cast<size_t>(i)]);
    SortRow(ref, nullptr);
  });
  return S_OK;
}

HRESULT Track_FinishKeyframeShift(QZTRACK* track, BOOL cancel) {
  if (!track) return E_POINTER;
  if (!(track->flags & QZTRACK_F_KEYFRAME_SHIFT)) return S_FALSE;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  ForEachRow(track, [&](const RowRef& ref) {
    // Runs backwards so that a deletion does not change the index of a keyframe still to be
    // visited.
    for (int i = ref.set->KeyframeCount(ref.setRow) - 1; i >= 0; --i) {
      KeyframeInfo info{};
      if (!ref.set->GetKeyframe(ref.setRow, i, &info)) continue;
      if (!cancel && info.time == kPushedTime && !(info.flags & QZKEYFRAME_F_MOVED)) {
        ref.set->DeleteKeyframe(ref.setRow, i);  // overwritten by the moved keyframes
        continue;
      }
      // Pushed keyframes return as well, because their origins were left untouched by the shift.
      if (cancel) info.time = info.shiftOrigin;
      info.flags &= ~(QZKEYFRAME_F_SELECTED | QZKEYFRAME_F_MOVED);
      ref.set->SetKeyframe(ref.setRow, i, info);
    }
    // Restored times can be out of order after the sorting done during the shift.
    SortRow(ref, nullptr);
  });
  // Ends the shift; a new selection by ranges has to come before the next one.
  track->flags &= ~QZTRACK_F_KEYFRAME_SHIFT;
  return S_OK;
}
