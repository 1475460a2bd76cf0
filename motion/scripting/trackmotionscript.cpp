// The scripting object of a track's motion: the track is found by index
// under the project lock at every call; sets and rows are named by motion
// codes and keyframes by script ids.
#include <algorithm>
#include <atomic>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/base/vpiunknown.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/compositing.h"
#include "model/core/track.h"
#include "timeline/headers/trackcompositingmode.h"
#include "motion/scripting/motionscripting.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "motion/common/motionrefresh.h"

// Lets scripts read and change one track's motion by turning a motion code and a script id into a
// row list and a keyframe. The two free functions copy whole boxes and do nothing when either
// pointer is null. Inside the class, Read and Write take the project lock, find the track again
// and run a lambda; ReadKey and WriteKey add the search by id. Write also creates missing motion
// and, after a change that returns S_OK, bumps the revision and asks for a refresh.
// SetCompositingMode takes its own path, because it changes the compositing block as well as the
// motion.
void TrackMotion_GetKeyframeBoxRaw(tBOUNDINGEDITBOX* box, const TrackMotionKeyframeHead* keyframe) {
  if (box && keyframe) *box = keyframe->box;
}

void TrackMotion_PutKeyframeBoxRaw(TrackMotionKeyframeHead* keyframe, const tBOUNDINGEDITBOX* box) {
  if (box && keyframe) keyframe->box = *box;
}

namespace {

// Bit of the track's video switches that marks a compositing parent. Write and SetCompositingMode
// refuse parent changes without it.
constexpr uint32_t kTrackSwitchParent = 0x40;

bool IsParentCode(int32_t code) { return code >= 3 && code <= 5; }
// Together with IsParentCode this splits a code in two: 5 is the glow row of the parent set, 1 the
// shadow row of the own set. A code not listed falls to row 0.
int RowOf(int32_t code) { return (code == 1 || code == 4) ? 1 : (code == 2 || code == 5) ? 2 : 0; }

class TrackMotionScript final : public VPIUnknownComMapImpl<1>, public IQzScriptTrackMotion {
 public:
  TrackMotionScript(QZPROJECT* project, int32_t index) : project_(project), index_(index) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQzScriptTrackMotion)) {
      *out = static_cast<IQzScriptTrackMotion*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  VPI_UNKNOWN_FORWARD()

  HRESULT STDMETHODCALLTYPE HasMotion(int32_t code, int32_t* has) override {
    if (!has) return E_POINTER;
    return Read(code, [&](QZTRACK*, TrackMotionData* set) {
      if (!set) return E_FAIL;
      const int row = RowOf(code);
      const uint32_t what = code == 0 || code == 3 ? kTrackMotionAskTransform
                            : row == 1             ? kTrackMotionAskShadow
                            : row == 2             ? kTrackMotionAskGlow
                                                   : 0xFFFFFFFFu;
      *has = TrackMotion_HasMotion(set, what);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE IsRowOn(int32_t code, int32_t* on) override {
    if (!on) return E_POINTER;
    // Without a set the position row still counts as on and the shadow and glow rows as off: code
    // 3 gives 1, code 4 gives 0.
    return Read(code, [&](QZTRACK*, TrackMotionData* set) {
      *on = set ? TrackMotion_IsRowOn(set, RowOf(code)) : RowOf(code) == 0;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetRowOn(int32_t code, int32_t on) override {
    // Tested before Write, because Write would create missing motion even for a request that is
    // then refused.
    if (RowOf(code) == 0) return E_INVALIDARG;
    return Write(code, kMotionRefreshPicture | kMotionRefreshKeyframes, [&](QZTRACK*, TrackMotionData* set, tQZLIST*) {
      if (TrackMotion_Is3D(set)) return E_ACCESSDENIED;
      const uint32_t bit = RowOf(code) == 1 ? kTrackMotionShadowOn : kTrackMotionGlowOn;
      set->flags = on ? (set->flags | bit) : (set->flags & ~bit);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeCount(int32_t code, int32_t* count) override {
    if (!count) return E_POINTER;
    return Read(code, [&](QZTRACK*, TrackMotionData* set) {
      tQZLIST* list = set ? TrackMotion_RowList(set, RowOf(code)) : nullptr;
      *count = list ? list->count : 0;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeId(int32_t code, int32_t index, int32_t* id) override {
    if (!id) return E_POINTER;
    // Giving a keyframe its first id writes it.
    return Write(code, 0, [&](QZTRACK*, TrackMotionData* set, tQZLIST* list) {
      if (index < 0 || index >= list->count) return E_INVALIDARG;
      *id = IdOf(set, Item(list, index));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE AddKeyframe(int32_t code, int64_t time, int32_t* id) override {
    return Write(code, kMotionRefreshPicture | kMotionRefreshKeyframes, [&](QZTRACK*, TrackMotionData* set, tQZLIST* list) {
      const int at = TrackMotion_InsertKeyframe(set, RowOf(code), time, TRUE);
      if (at < 0) return E_FAIL;
      const int32_t made = IdOf(set, Item(list, at));
      if (id) *id = made;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE DeleteKeyframe(int32_t code, int32_t id) override {
    return Write(code, kMotionRefreshPicture | kMotionRefreshKeyframes, [&](QZTRACK*, TrackMotionData*, tQZLIST* list) {
      const int at = Find(list, id);
      // S_FALSE also stops Write from bumping the revision or refreshing, since Write acts on S_OK
      // alone. The last keyframe stays, so this call cannot empty a row.
      if (at < 0 || list->count <= 1) return S_FALSE;
      return QzList_DeleteList(list, at, 1, 0);
    });
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeIndex(int32_t code, int32_t id, int32_t* index) override {
    if (!index) return E_POINTER;
    // The comma operator stores the value first and then yields S_OK as the lambda's result. The
    // short getters and setters below do the same.
    return ReadKey(code, id, [&](TrackMotionKeyframeHead*, int at) { return *index = at, S_OK; });
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeTime(int32_t code, int32_t id, int64_t* time) override {
    if (!time) return E_POINTER;
    return ReadKey(code, id, [&](TrackMotionKeyframeHead* k, int) { return *time = k->time, S_OK; });
  }
  HRESULT STDMETHODCALLTYPE SetKeyframeTime(int32_t code, int32_t id, int64_t time) override {
    return WriteKey(code, id, kMotionRefreshPicture | kMotionRefreshKeyframes, [&](TrackMotionKeyframeHead* k, tQZLIST* list) {
      k->time = time;
      // A new time can break the row's order, so the row is sorted while the lock is held. After
      // this k may point at another keyframe, and an index a script read earlier may be stale,
      // which is why scripts hold ids.
      TrackMotion_SortRow(list, FALSE);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetSmoothness(int32_t code, int32_t id, double* value) override {
    if (!value) return E_POINTER;
    return ReadKey(code, id, [&](TrackMotionKeyframeHead* k, int) { return *value = k->smoothness, S_OK; });
  }
  HRESULT STDMETHODCALLTYPE SetSmoothness(int32_t code, int32_t id, double value) override {
    return WriteKey(code, id, kMotionRefreshPicture | kMotionRefreshKeyframes,
                    [&](TrackMotionKeyframeHead* k, tQZLIST*) { return k->smoothness = value, S_OK; });
  }
  HRESULT STDMETHODCALLTYPE GetCurve(int32_t code, int32_t id, int32_t* curve) override {
    if (!curve) return E_POINTER;
    return ReadKey(code, id, [&](TrackMotionKeyframeHead* k, int) { return *curve = k->curve, S_OK; });
  }
  HRESULT STDMETHODCALLTYPE SetCurve(int32_t code, int32_t id, int32_t curve) override {
    return WriteKey(code, id, kMotionRefreshPicture | kMotionRefreshKeyframes,
                    [&](TrackMotionKeyframeHead* k, tQZLIST*) { return k->curve = curve, S_OK; });
  }
  HRESULT STDMETHODCALLTYPE GetSelected(int32_t code, int32_t id, int32_t* selected) override {
    if (!selected) return E_POINTER;
    return ReadKey(code, id, [&](TrackMotionKeyframeHead* k, int) {
      return *selected = (k->flags & kTrackMotionKeySelected) ? 1 : 0, S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetSelected(int32_t code, int32_t id, int32_t selected) override {
    return WriteKey(code, id, kMotionRefreshPicture | kMotionRefreshKeyframes, [&](TrackMotionKeyframeHead* k, tQZLIST*) {
      k->flags = selected ? (k->flags | kTrackMotionKeySelected) : (k->flags & ~kTrackMotionKeySelected);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetFxValue(int32_t code, int32_t id, int32_t what, double* value) override {
    if (!value) return E_POINTER;
    if (what != kScriptFxBlur && what != kScriptFxIntensity) return E_INVALIDARG;
    // Refused before the lookup, since the cast below holds only for the shadow and glow rows. A
    // position keyframe has no fx part to read.
    if (RowOf(code) == kTrackMotionRowPosition) return E_FAIL;
    return ReadKey(code, id, [&](TrackMotionKeyframeHead* k, int) {
      const TrackMotionFxColour& fx = static_cast<TrackMotionFxKeyframe*>(k)->fx;
      return *value = what == kScriptFxBlur ? fx.blur : fx.intensity, S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetFxValue(int32_t code, int32_t id, int32_t what, double value) override {
    if (what != kScriptFxBlur && what != kScriptFxIntensity) return E_INVALIDARG;
    if (!(value >= 0.0 && value <= 1.0)) return E_INVALIDARG;  // NaN too
    if (RowOf(code) == kTrackMotionRowPosition) return E_FAIL;
    return WriteKey(code, id, kMotionRefreshPicture, [&](TrackMotionKeyframeHead* k, tQZLIST*) {
      TrackMotionFxColour& fx = static_cast<TrackMotionFxKeyframe*>(k)->fx;
      (what == kScriptFxBlur ? fx.blur : fx.intensity) = value;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetFxColour(int32_t code, int32_t id, float rgba[4]) override {
    if (!rgba) return E_POINTER;
    if (RowOf(code) == kTrackMotionRowPosition) return E_FAIL;
    return ReadKey(code, id, [&](TrackMotionKeyframeHead* k, int) {
      const TrackMotionFxColour& fx = static_cast<TrackMotionFxKeyframe*>(k)->fx;
      for (int i = 0; i < 4; ++i) rgba[i] = fx.colour[i];
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetFxColour(int32_t code, int32_t id, const float rgba[4]) override {
    if (!rgba) return E_POINTER;
    // All four channels are checked before one is stored, so a bad alpha leaves the old colour
    // whole. The negated test also turns away NaN, for which both comparisons are false.
    for (int i = 0; i < 4; ++i)
      if (!(rgba[i] >= 0.0f && rgba[i] <= 1.0f)) return E_INVALIDARG;
    if (RowOf(code) == kTrackMotionRowPosition) return E_FAIL;
    return WriteKey(code, id, kMotionRefreshPicture, [&](TrackMotionKeyframeHead* k, tQZLIST*) {
      TrackMotionFxColour& fx = static_cast<TrackMotionFxKeyframe*>(k)->fx;
      for (int i = 0; i < 4; ++i) fx.colour[i] = rgba[i];
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetCompositingMode(int32_t parent, int32_t mode, const GUID* compositor,
                                               int32_t confirm) override {
    if (!project_) return E_FAIL;
    QZTRACK* track = nullptr;
    TrackMotionData* set = nullptr;
    Locate(parent ? 3 : 0, &track, &set);
    if (!track || track->type != QZTRACK_VIDEO) return E_FAIL;
    if (parent && !(track->video.switches & kTrackSwitchParent)) return E_INVALIDARG;
    QZCOMPOSITINGBLOCK& block = track->video.blocks[parent ? 1 : 0];
    const bool into3D = mode == kCompositing3DSourceAlpha;
    // Only a crossing of the 3-D border is asked about; between two modes that are not 3-D,
    // confirm has no effect. The question comes before the modify lock, so this call does not hold
    // the project locked while the user answers, and a refusal leaves nothing to undo.
    if ((block.mode == kCompositing3DSourceAlpha) != into3D && confirm &&
        !CompositingMode_Confirm(nullptr, track, into3D ? TRUE : FALSE))
      return S_FALSE;
    {
      ProjectLockGuard lock(project_, QZLOCK_MODIFY);
      block.mode = mode;
      block.compositor = compositor ? *compositor : GUID{};
      // The motion is converted in the same locked stretch that stores the mode, so another lock
      // holder does not meet the new mode with the old motion.
      if (set) TrackMotion_SetMode3D(set, into3D ? TRUE : FALSE);
      auto* own = static_cast<TrackMotionData*>(track->video.blocks[0].motion);
      if (own) Revision_Bump(own->revision);
    }
    Project_UpdateCompositingHierarchy(project_);
    TrackMotion_RefreshTrack(track);
    RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture | kMotionRefreshKeyframes);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBoxValue(int32_t code, int32_t id, int32_t what, double* value) override {
    if (!value) return E_POINTER;
    if (what < 0 || what >= kScriptBoxValues) return E_INVALIDARG;
    QZTRACK* track = nullptr;
    TrackMotionData* set = nullptr;
    return ReadKey(code, id, [&](TrackMotionKeyframeHead* k, int) {
      Locate(code, &track, &set);
      tBOUNDINGEDITBOX box = ScriptBox(set, code, k);
      *value = *Field(&box, what);
      // Field answers position x for the orientation values, and that first result is replaced
      // here: a what of 13 reads e[1], the angle about Y.
      if (what >= kScriptBoxOrientationX) {
        double e[3];
        box.orientation.GetEulerAngles(&e[0], &e[1], &e[2]);
        *value = e[what - kScriptBoxOrientationX];
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetBoxValue(int32_t code, int32_t id, int32_t what, double value) override {
    if (what < 0 || what >= kScriptBoxValues) return E_INVALIDARG;
    return Write(code, kMotionRefreshPicture, [&](QZTRACK*, TrackMotionData* set, tQZLIST* list) {
      const int at = Find(list, id);
      if (at < 0) return E_FAIL;
      // Depth, the Z of position and centre and the turns about X and Y
      // belong to 3-D motion alone.
      if (IsThreeDimensionalValue(what) && !TrackMotion_Is3D(set)) return E_ACCESSDENIED;
      TrackMotionKeyframeHead* k = Item(list, at);
      tBOUNDINGEDITBOX box = ScriptBox(set, code, k);
      if (what >= kScriptBoxOrientationX) {
        double e[3];
        box.orientation.GetEulerAngles(&e[0], &e[1], &e[2]);
        e[what - kScriptBoxOrientationX] = value;
        box.orientation.SetEulerAngles(e[0], e[1], e[2]);
      } else {
        *Field(&box, what) = value;
      }
      // A shadow or glow keyframe stores its box relative to the position box, so the base that
      // ScriptBox merged is taken out again, at the same keyframe time. Without this step the base
      // would be applied once more at the next read.
      if (RowOf(code) != kTrackMotionRowPosition) box.Unmerge(Base(set, code, k->time));
      TrackMotion_PutKeyframeBoxRaw(k, &box);
      return S_OK;
    });
  }

 private:
  static bool IsThreeDimensionalValue(int32_t what) {
    // The turns about Z are not listed because they stay within the picture plane. Flat motion
    // accepts them, along with the X and Y of position and centre, the width and the height.
    switch (what) {
      case kScriptBoxPositionZ:
      case kScriptBoxDepth:
      case kScriptBoxRotationX:
      case kScriptBoxRotationY:
      case kScriptBoxCentreZ:
      case kScriptBoxOrientationX:
      case kScriptBoxOrientationY:
        return true;
      default:
        return false;
    }
  }
  static TrackMotionKeyframeHead* Item(tQZLIST* list, int i) {
    // Steps in bytes by itemSize, because shadow and glow rows hold TrackMotionFxKeyframe records
    // and not bare heads: with an itemSize of 200, item 3 starts 600 bytes in. There is no range
    // test, so i must lie from 0 to below the list's count.
    return reinterpret_cast<TrackMotionKeyframeHead*>(static_cast<uint8_t*>(list->items) +
                                                      static_cast<size_t>(i) * list->itemSize);
  }
  static int Find(const tQZLIST* list, int32_t id) {
    // A keyframe that has not been given an id holds 0 or less, so a search for 0 must fail and
    // not hit the first such keyframe. A null list counts as not found, which spares ReadKey a
    // test of its own.
    if (id <= 0 || !list) return -1;
    for (int i = 0; i < list->count; ++i)
      if (Item(const_cast<tQZLIST*>(list), i)->scriptId == id) return i;
    return -1;
  }
  static int32_t IdOf(TrackMotionData* set, TrackMotionKeyframeHead* k) {
    // Ids are handed out on first request from a counter that the rows of the set share: with
    // lastKeyframeId at 4, the next keyframe gets 5. This writes to the set, so the caller must
    // hold the modify lock.
    if (k->scriptId <= 0) k->scriptId = ++set->lastKeyframeId;
    return k->scriptId;
  }
  static double* Field(tBOUNDINGEDITBOX* b, int32_t what) {
    // The order must match the kScriptBox values 0 to 11: kScriptBoxDepth is 5 and picks size.z.
    // Orientation values fall back to position x, so SetBoxValue must not write through this
    // pointer for them.
    double* fields[12] = {&b->position.x, &b->position.y, &b->position.z, &b->size.x, &b->size.y, &b->size.z,
                          &b->rotation.x, &b->rotation.y, &b->rotation.z, &b->centreOffset.x, &b->centreOffset.y,
                          &b->centreOffset.z};
    return what < 12 ? fields[what] : fields[0];
  }
  tBOUNDINGEDITBOX Base(const TrackMotionData* set, int32_t code, int64_t time) const {
    tBOUNDINGEDITBOX base;
    // The base is the position row of the same set at that time, so a shadow of the parent set
    // (code 4) builds on the parent's box and not on the track's own.
    TrackMotion_GetBoxAt(&base, project_, set, IsParentCode(code), kTrackMotionRowPosition, time, FALSE, 0.0);
    return base;
  }
  // The keyframe's box as scripts see it: shadow and glow in frame coordinates.
  tBOUNDINGEDITBOX ScriptBox(const TrackMotionData* set, int32_t code, const TrackMotionKeyframeHead* k) const {
    tBOUNDINGEDITBOX box;
    TrackMotion_GetKeyframeBoxRaw(&box, k);
    if (RowOf(code) == kTrackMotionRowPosition) return box;
    tBOUNDINGEDITBOX merged = Base(set, code, k->time);
    merged.Merge(box);
    return merged;
  }
  // The index is resolved at each call, so the object follows whatever track now stands at that
  // place. The set stays null for a track that is not video and for a block whose data is not
  // present, and callers must handle both.
  void Locate(int32_t code, QZTRACK** track, TrackMotionData** set) const {
    *track = project_ ? Project_GetTrackAt(project_, index_) : nullptr;
    *set = nullptr;
    if (*track && (*track)->type == QZTRACK_VIDEO) {
      auto* s = static_cast<TrackMotionData*>((*track)->video.blocks[IsParentCode(code) ? 1 : 0].motion);
      *set = s && TrackMotion_IsPresent(s) ? s : nullptr;
    }
  }
  template <typename F>
  HRESULT Read(int32_t code, F&& read) {
    if (!project_) return E_FAIL;
    ProjectLockGuard lock(project_, QZLOCK_READ);
    QZTRACK* track;
    TrackMotionData* set;
    Locate(code, &track, &set);
    if (!track || track->type != QZTRACK_VIDEO) return E_FAIL;
    // Unlike in Write, a missing set is passed on as null, because nothing may be created under
    // the read lock.
    return read(track, set);
  }
  template <typename F>
  HRESULT ReadKey(int32_t code, int32_t id, F&& read) {
    return Read(code, [&](QZTRACK*, TrackMotionData* set) {
      tQZLIST* list = set ? TrackMotion_RowList(set, RowOf(code)) : nullptr;
      const int at = Find(list, id);
      if (at < 0) return E_FAIL;
      return read(Item(list, at), at);
    });
  }
  // A change to the set (made first when absent), then the window refresh
  // and the refresh bits when anything changed.
  template <typename F>
  HRESULT Write(int32_t code, uint32_t refresh, F&& change) {
    if (!project_) return E_FAIL;
    QZTRACK* track = nullptr;
    HRESULT hr;
    {
      ProjectLockGuard lock(project_, QZLOCK_MODIFY);
      TrackMotionData* set;
      Locate(code, &track, &set);
      if (!track || track->type != QZTRACK_VIDEO) return E_FAIL;
      const bool parent = IsParentCode(code);
      if (parent && !(track->video.switches & kTrackSwitchParent)) return E_INVALIDARG;
      if (!set) {
        void*& slot = track->video.blocks[parent ? 1 : 0].motion;
        // A block can exist without being present, and Locate reports that as null too. It is then
        // initialised in place and not allocated again.
        auto* made = slot ? static_cast<TrackMotionData*>(slot) : new (std::nothrow) TrackMotionData{};
        if (!made) return E_OUTOFMEMORY;
        hr = TrackMotion_Init(made, track, parent ? 1.0 : TrackMotion_ProjectAspect(project_), parent, FALSE);
        if (FAILED(hr)) {
          // Only a block allocated here is freed. The slot is filled after the initialisation has
          // succeeded, so a failure does not leave it pointing at freed memory.
          if (!slot) delete made;
          return hr;
        }
        slot = made;
        set = made;
      }
      tQZLIST* list = TrackMotion_RowList(set, RowOf(code));
      if (!list) return E_FAIL;
      hr = change(track, set, list);
      // The own set counts every change of the track's motion.
      auto* own = static_cast<TrackMotionData*>(track->video.blocks[0].motion);
      if (hr == S_OK && refresh && own) Revision_Bump(own->revision);
    }
    // S_FALSE and a plain id lookup, which passes a refresh of 0, end without a refresh. This part
    // stands outside the guard's scope, after this call has let go of the modify lock.
    if (hr == S_OK && refresh) {
      TrackMotion_RefreshTrack(track);
      RefreshFlags_Or(kMotionRefreshWord, refresh);
    }
    return hr;
  }
  template <typename F>
  HRESULT WriteKey(int32_t code, int32_t id, uint32_t refresh, F&& change) {
    return Write(code, refresh, [&](QZTRACK*, TrackMotionData*, tQZLIST* list) {
      const int at = Find(list, id);
      if (at < 0) return E_FAIL;
      return change(Item(list, at), list);
    });
  }

  // Held without a reference, so the project must outlive this object.
  QZPROJECT* project_;
  int32_t index_;
};

}  // namespace

HRESULT TrackMotionScript_Create(QZPROJECT* project, int32_t trackIndex, IQzScriptTrackMotion** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only a negative index is refused here. The track is looked up at each call, so it need not
  // exist yet.
  if (!project || trackIndex < 0) return E_INVALIDARG;
  *out = VPIUnknown_New<TrackMotionScript>(project, trackIndex);
  return *out ? S_OK : E_OUTOFMEMORY;
}
