// The scripting object of an event's pan/crop: the position row's keyframes
// by index, changed under the project's modify lock.
#include <algorithm>
#include <atomic>
#include <new>

#include "kernel/base/vpiunknown.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "motion/pancrop/pancropaccess.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/scripting/motionscripting.h"
#include "motion/common/motionrefresh.h"

namespace {

// Gives scripts the position row of one event's pan/crop. Readers obtain the data through Data and
// copy values out of it. Writers pass a lambda to Change, which takes the modify lock, obtains the
// data, runs the lambda and, when that succeeds, bumps the revision and raises the refresh and
// project change bits. Data sets up an event's pan/crop the first time it is needed, so both kinds
// of call can start from an event without one. A new writer belongs inside Change, since a direct
// write would raise none of these marks.
constexpr uint32_t kScriptChangeBit = 0x1000000;  // project change word

class PanCropScript final : public VPIUnknownComMapImpl<1>, public IQzScriptPanCrop {
 public:
  explicit PanCropScript(QZEVENT* event) : event_(event) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Both ids get the pointer of the same base, so a caller that compares IUnknown pointers sees
    // one identity, as COM requires.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQzScriptPanCrop)) {
      *out = static_cast<IQzScriptPanCrop*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  VPI_UNKNOWN_FORWARD()

  HRESULT STDMETHODCALLTYPE GetFlags(uint32_t* flags) override {
    if (!flags) return E_POINTER;
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    *flags = d->flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStretchToFill(int32_t on) override {
    // Only the lowest bit of the argument counts: 1 and -1 switch stretching on, 0 and 2 switch it
    // off. The other flags, the initialised bit among them, keep their state.
    return Change([&](PanCropData* d) {
      d->flags = (on & 1) ? (d->flags | kPanCropStretchToFill) : (d->flags & ~static_cast<uint32_t>(kPanCropStretchToFill));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeCount(int32_t row, int32_t* count) override {
    if (row != kRowPosition) return E_INVALIDARG;
    if (!count) return E_POINTER;
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    *count = PanCropData_GetKeyframeCount(d, kRowPosition);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddKeyframe(int32_t row, int64_t time, int32_t* index) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) {
      // Here a negative time means the end, unlike in MoveKeyframe: with a length of 1000, both -1
      // and 1500 become 1000.
      if (time < 0 || time > event_->length) time = event_->length;
      const int at = PanCropData_AddKeyframeAt(d, kRowPosition, time);
      // The index is optional. A failed insertion stores its negative result here too, and the
      // E_FAIL below keeps Change from marking the project changed.
      if (index) *index = at;
      return at >= 0 ? S_OK : E_FAIL;
    });
  }
  HRESULT STDMETHODCALLTYPE DeleteKeyframe(int32_t row, int32_t index) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) {
      if (index < 0 || index >= PanCropData_GetKeyframeCount(d, kRowPosition)) return E_INVALIDARG;
      // The window lets go of the event while its row changes under it.
      EventPanCropWindow* w = EventPanCrop_GetWindow();
      // True only when the window shows this very event and its release returned 0. Otherwise
      // there is nothing to attach again, and a window on another event is left alone.
      const bool released = w && w->event == event_ && EventPanCrop_ReleaseTargetOf(w) == 0;
      PanCropData_DeleteKeyframe(d, kRowPosition, index);
      if (released) EventPanCropWnd_Reattach(w);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeTime(int32_t row, int32_t index, int64_t* time) override {
    if (row != kRowPosition) return E_INVALIDARG;
    if (!time) return E_POINTER;
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    PanCropKeyframeHeader h;
    const HRESULT hr = PanCropData_GetKeyframeHeader(&h, d, kRowPosition, index);
    if (FAILED(hr)) return hr;
    *time = h.time;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveKeyframe(int32_t row, int32_t index, int64_t time, int32_t* newIndex) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) {
      if (index < 0 || index >= PanCropData_GetKeyframeCount(d, kRowPosition)) return E_INVALIDARG;
      // A time before the start goes to 0 and not to the end: with a length of 1000, -5 becomes 0
      // and 1500 becomes 1000. Passing a neighbour can change the keyframe's index, so callers go
      // on with newIndex.
      const int at = PanCropData_MoveKeyframe(d, kRowPosition, index, std::clamp<int64_t>(time, 0, event_->length));
      if (newIndex) *newIndex = at;
      return at >= 0 ? S_OK : E_FAIL;
    });
  }
  HRESULT STDMETHODCALLTYPE GetSmoothness(int32_t row, int32_t index, float* value) override {
    if (row != kRowPosition) return E_INVALIDARG;
    if (!value) return E_POINTER;
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    double v = 0;
    const HRESULT hr = PanCropData_GetSmoothness(d, index, &v);
    // The accessor works in doubles, so narrowing to float may round the value. On failure the
    // caller's value stays as it was.
    if (SUCCEEDED(hr)) *value = static_cast<float>(v);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetSmoothness(int32_t row, int32_t index, float value) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) { return PanCropData_SetSmoothness(d, index, value); });
  }
  HRESULT STDMETHODCALLTYPE GetPoint(int32_t row, int32_t index, int32_t point, float* x, float* y) override {
    if (row != kRowPosition || point < 0 || point > 4) return E_INVALIDARG;
    if (!x || !y) return E_POINTER;
    PanCropQuad q;
    const HRESULT hr = ReadQuad(index, &q);
    if (FAILED(hr)) return hr;
    const PanCropPoint& p = point < 4 ? q.corner[point] : q.centre;
    *x = p.x, *y = p.y;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPoint(int32_t row, int32_t index, int32_t point, float x, float y) override {
    if (row != kRowPosition || point < 0 || point > 4) return E_INVALIDARG;
    return Change([&](PanCropData* d) {
      PanCropQuad q;
      // The whole quad is read first because SetFromQuad takes all five points: a change of point
      // 2 hands back corners 0, 1 and 3 and the centre just as they were read.
      const HRESULT hr = PanCropData_GetQuad(d, index, &q);
      if (FAILED(hr)) return hr == E_INVALIDARG ? hr : E_FAIL;
      PanCropPoint& p = point < 4 ? q.corner[point] : q.centre;
      p.x = x, p.y = y;
      return PanCropData_SetFromQuad(d, index, &q);
    });
  }
  HRESULT STDMETHODCALLTYPE GetCorners(int32_t row, int32_t index, float xy[8]) override {
    if (row != kRowPosition) return E_INVALIDARG;
    if (!xy) return E_POINTER;
    PanCropQuad q;
    const HRESULT hr = ReadQuad(index, &q);
    if (FAILED(hr)) return hr;
    for (int i = 0; i < 4; ++i) xy[2 * i] = q.corner[i].x, xy[2 * i + 1] = q.corner[i].y;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCorners(int32_t row, int32_t index, const float xy[8]) override {
    if (row != kRowPosition) return E_INVALIDARG;
    if (!xy) return E_POINTER;
    return Change([&](PanCropData* d) {
      PanCropQuad q{};
      for (int i = 0; i < 4; ++i) q.corner[i] = {xy[2 * i], xy[2 * i + 1], 0.0f, 1.0f};
      // The caller gives no centre, so it is worked out from the four new corners. GetCentre also
      // writes z, which is why the flat z of 0 and the w of 1 are set after it.
      PanCropQuad_GetCentre(&q.centre.x, &q.centre.y, &q.centre.z, &q);
      q.centre.z = 0.0f, q.centre.w = 1.0f;
      return PanCropData_SetFromQuad(d, index, &q);
    });
  }
  HRESULT STDMETHODCALLTYPE GetRotation(int32_t row, int32_t index, double* angle) override {
    if (row != kRowPosition) return E_INVALIDARG;
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    return PanCropData_GetRotation(d, index, angle);
  }
  HRESULT STDMETHODCALLTYPE SetRotation(int32_t row, int32_t index, double angle) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) { return PanCropData_SetRotation(d, index, angle); });
  }
  HRESULT STDMETHODCALLTYPE Move(int32_t row, int32_t index, float dx, float dy) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) { return PanCropData_Move(d, index, dx, dy); });
  }
  HRESULT STDMETHODCALLTYPE Scale(int32_t row, int32_t index, float sx, float sy) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) { return PanCropData_ScaleAboutPivot(d, index, sx, sy); });
  }
  HRESULT STDMETHODCALLTYPE Rotate(int32_t row, int32_t index, double angle) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) { return PanCropData_RotateAboutPivot(d, index, angle); });
  }
  HRESULT STDMETHODCALLTYPE GetCurveType(int32_t row, int32_t index, int32_t* curve) override {
    if (row != kRowPosition) return E_INVALIDARG;
    if (!curve) return E_POINTER;
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    PanCropKeyframeHeader h;
    const HRESULT hr = PanCropData_GetKeyframeHeader(&h, d, kRowPosition, index);
    // E_INVALIDARG passes through, so a script can tell a bad argument from the other failures,
    // which become E_FAIL.
    if (FAILED(hr)) return hr == E_INVALIDARG ? hr : E_FAIL;
    *curve = h.curveType;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCurveType(int32_t row, int32_t index, int32_t curve) override {
    if (row != kRowPosition) return E_INVALIDARG;
    return Change([&](PanCropData* d) {
      PanCropKeyframeHeader h;
      // The header is read, changed in one field and written back whole, so the keyframe's time
      // and its other header fields survive.
      HRESULT hr = PanCropData_GetKeyframeHeader(&h, d, kRowPosition, index);
      if (FAILED(hr)) return hr == E_INVALIDARG ? hr : E_FAIL;
      h.curveType = curve;
      return PanCropData_SetKeyframeHeader(&h, d, kRowPosition, index);
    });
  }

 private:
  // Null when there is no event or it sits on no track. Change then fails before it takes the
  // lock.
  QZPROJECT* Project() const { return event_ && event_->track ? event_->track->project : nullptr; }
  // The event's pan/crop, made when the event has none yet; null when it cannot be.
  PanCropData* Data() {
    if (!event_) return nullptr;
    PanCropData* d = &event_->video.panCrop;
    // Data with the initialised bit is returned as it stands, and only an event without it goes
    // through PanCropData_Init. Even a getter can therefore write to the event on first use.
    if (!(d->flags & kPanCropInitialised) && FAILED(PanCropData_Init(d, event_, FALSE))) return nullptr;
    return d;
  }
  HRESULT ReadQuad(int index, PanCropQuad* q) {
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    const HRESULT hr = PanCropData_GetQuad(d, index, q);
    // Success and E_INVALIDARG go out unchanged and other failures become E_FAIL, the same mapping
    // SetPoint applies.
    return FAILED(hr) && hr != E_INVALIDARG ? E_FAIL : hr;
  }
  // A change under the modify lock, then the refresh and change bits.
  template <typename F>
  HRESULT Change(F&& change) {
    QZPROJECT* project = Project();
    if (!project) return E_FAIL;
    // The guard holds the lock until Change returns, so the lambda, the revision and the change
    // bits fall inside one locked stretch.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    PanCropData* d = Data();
    if (!d) return E_FAIL;
    const HRESULT hr = change(d);
    // A failed change leaves no mark. A lambda must therefore validate before it writes, or a
    // partial change would go unannounced.
    if (SUCCEEDED(hr)) {
      Revision_Bump(d->revision);
      RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture);
      Project_SetChanged(project, kScriptChangeBit);
    }
    return hr;
  }

  // A bare pointer on which no reference is taken, so the event must outlive this object.
  QZEVENT* event_;
};

}  // namespace

HRESULT PanCropScript_Create(QZEVENT* event, IQzScriptPanCrop** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!event) return E_INVALIDARG;
  *out = VPIUnknown_New<PanCropScript>(event);
  return *out ? S_OK : E_OUTOFMEMORY;
}
