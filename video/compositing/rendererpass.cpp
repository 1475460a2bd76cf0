// The frame renderer's passes: one frame from one sub-frame list, in one
// composite, two fields or an accumulation of several sub-frames, with the
// fields merged; and RenderFrame over the main and second pass.
#include <cstring>
#include <exception>

#include "kernel/dib/qzdibgeometry.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/renderclock.h"
#include "video/compositing/renderer.h"
#include "video/scene3d/scene3dstore.h"
#include "video/sha1hash.h"

namespace {

constexpr DWORD kFieldMergeFlags = 3;

void ReleaseBuffer(CImageBufferPool* pool, CImageBuffer** buffer) {
  // The caller's pointer is cleared as well, so releasing the same variable twice does no harm.
  if (*buffer) pool->Release(*buffer);
  *buffer = nullptr;
}

// Accumulator taps indexed by the record's position in its list.
HRESULT PrepareTaps(FrameAccumulator* acc, int32_t width, int32_t height) {
  // Accumulators are allocated in the constructor, where a failure goes unreported; it is reported
  // here.
  if (!acc) return E_OUTOFMEMORY;
  FrameAccumulator_SetFilter(acc, kFilterBox, 0.0, 0.0);
  const SIZE size{width, height};
  return FrameAccumulator_Prepare(acc, &size, 0);
}

}  // namespace

// Turns the sums of one accumulator into a new buffer. PrepareTaps and the additions must have run
// first; on failure `*out` is null, so callers have nothing to release.
HRESULT CRenderer::ResolveAccumulator(int index, CImageBuffer** out) {
  *out = pool_->Acquire(settings_.width, settings_.height, settings_.pixelType, RendererSettings_Gamma(settings_), 1);
  if (!*out) return E_OUTOFMEMORY;
  BYTE* pixels = (*out)->GetData(0);
  if (!pixels) {
    ReleaseBuffer(pool_, out);
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = FrameAccumulator_Finish(accumulators_[index], (*out)->GetHeader(), pixels, (*out)->GetStride(0),
                                             settings_.pixelType);
  if (FAILED(hr)) ReleaseBuffer(pool_, out);
  return hr;
}

HRESULT CRenderer::RenderSubFrames(tQZLIST* list, const VideoFrameRequest& request, bool twoFields,
                                   CImageBuffer** main, CImageBuffer** field) {
  const double gamma = RendererSettings_Gamma(settings_);
  // Each sub-frame is composited once and added to both accumulators under its two weights, which
  // is how one list yields both fields.
  HRESULT hr = PrepareTaps(accumulators_[0], settings_.width, settings_.height);
  if (SUCCEEDED(hr) && twoFields) hr = PrepareTaps(accumulators_[1], settings_.width, settings_.height);
  if (FAILED(hr)) return hr;
  // Every position gets a zero-weight tap first, so the place of a skipped record does not keep a
  // weight from an earlier frame.
  for (int i = 0; i < list->count && i < kAccumulatorTaps; ++i) {
    accumulators_[0]->taps[i] = FrameTap{0.0, i, 0};
    if (twoFields) accumulators_[1]->taps[i] = FrameTap{0.0, i, 0};
  }
  int added = 0;
  for (int i = 0; i < list->count && i < kAccumulatorTaps && SUCCEEDED(hr); ++i) {
    void* record = Record(list, i);
    if (!IsActive(record)) continue;
    double weights[2] = {0.0, 0.0};
    ops_->GetWeights(record, &weights[0], &weights[1]);
    accumulators_[0]->taps[i] = FrameTap{weights[0], i, 0};
    if (twoFields) accumulators_[1]->taps[i] = FrameTap{weights[1], i, 0};
    const bool direct = (ops_->GetFlags(record) & kSubFrameDirect) != 0;
    // Direct records get no key here, so they are neither looked up in the cache nor stored there.
    IHash* key = direct ? nullptr : ops_->GetKey(record);
    if (!direct && !key) return E_OUTOFMEMORY;
    CImageBuffer* buffer = nullptr;
    HRESULT code = S_OK;
    if (key) buffer = pool_->Lookup(key, &code);
    if (!buffer) {
      // Counts only real composites, not cache hits; RenderFrame uses the count to decide whether
      // the 3-D scenes may be trimmed.
      ++composited_;
      code = ops_->Composite(this, record, request.viewIndex, request.viewCount, request.context,
                             ops_->GetCompositorValue(record), &settings_.extension, &buffer);
      if (FAILED(code)) {
        ReleaseBuffer(pool_, &buffer);
        return code;
      }
    }
    if (!buffer) continue;  // nothing to show at that instant
    buffer = pool_->ConvertFormat(buffer, settings_.pixelType, gamma, settings_.quality, 1);
    if (!buffer) return E_OUTOFMEMORY;
    BYTE* pixels = buffer->GetData(0);
    if (!pixels) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
      hr = FrameAccumulator_Add(accumulators_[0], buffer->GetHeader(), pixels, buffer->GetStride(0),
                                settings_.pixelType, i);
    if (SUCCEEDED(hr) && twoFields)
      hr = FrameAccumulator_Add(accumulators_[1], buffer->GetHeader(), pixels, buffer->GetStride(0),
                                settings_.pixelType, i);
    if (SUCCEEDED(hr)) ++added;
    // The converted buffer is the one stored, so a later hit is already in the working pixel type.
    // Once a failure is pending nothing more is stored, since the picture may lack a part.
    if (key && !buffer->IsTagged() && !buffer->IsRaw() && pendingError_.load() == S_OK)
      buffer = pool_->Tag(buffer, key, S_OK, 0, 0);
    ReleaseBuffer(pool_, &buffer);
  }
  if (FAILED(hr)) return hr;
  // With no sub-frame added there is nothing to resolve; `main` stays null and RenderPass reports
  // 1.
  if (added == 0) return S_FALSE;
  hr = ResolveAccumulator(0, main);
  if (SUCCEEDED(hr) && twoFields) hr = ResolveAccumulator(1, field);
  return hr;
}

HRESULT CRenderer::MergeFields(CImageBuffer** main, CImageBuffer* field, int32_t rotation) {
  const double gamma = RendererSettings_Gamma(settings_);
  *main = pool_->MakeWritable(*main, settings_.pixelType, gamma, settings_.quality, 1);
  field = pool_->ConvertFormat(field, settings_.pixelType, gamma, settings_.quality, 1);
  HRESULT hr = (*main && field) ? S_OK : E_OUTOFMEMORY;
  BYTE* dst = *main ? (*main)->GetData(0) : nullptr;
  const BYTE* src = field ? field->GetData(0) : nullptr;
  if (SUCCEEDED(hr) && (!dst || !src)) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    // The field buffer holds the later instant: with upper field first it
    // fills the lower field (odd rows shown), with lower field first the upper.
    int parity = RendererSettings_FieldOrder(settings_) == kFieldOrderLowerFirst ? 0 : 1;
    const BITMAPINFOHEADER* dh = (*main)->GetHeader();
    const BITMAPINFOHEADER* sh = field->GetHeader();
    // After a quarter turn the field lines run as columns, so the merge has to go along the other
    // axis.
    const bool turned = rotation == 1 || rotation == 3;
    // A half turn sends row r to height - 1 - r. At height 1080 row 1 lands on 1078, so odd and
    // even swap; at height 1081 it lands on 1079 and the parity holds. Rotation 3 needs the same
    // correction, counted along the width.
    if (rotation == 2 && (*main)->GetHeight() % 2 == 0) parity ^= 1;
    if (rotation == 3 && (*main)->GetWidth() % 2 == 0) parity ^= 1;
    hr = turned ? QzDibMergeFieldsRotated(dh, dst, (*main)->GetStride(0), sh, src, field->GetStride(0), parity,
                                          kFieldMergeFlags)
                : QzDibMergeFields(dh, dst, (*main)->GetStride(0), sh, src, field->GetStride(0), parity,
                                   kFieldMergeFlags);
  }
  // The field's use is given up here on success and on failure, so the caller must not release it
  // again.
  if (field) pool_->Release(field);
  return hr;
}

HRESULT CRenderer::RenderPass(CImageBuffer** out, int listIndex, const VideoFrameRequest& request, IHash* key,
                              int prefetched) {
  *out = nullptr;
  tQZLIST* list = GetSubFrameList(listIndex);
  if (!list) return E_OUTOFMEMORY;
  const int active = CountActiveSubFrames(listIndex);
  const int64_t start = RenderClock_Microseconds();
  const int32_t fieldOrder = RendererSettings_FieldOrder(settings_);
  // Fields are made only at full scale, at sufficient quality and with at least two active
  // records; otherwise even an interlaced setting gives a whole frame.
  const bool twoFields = (fieldOrder == kFieldOrderUpperFirst || fieldOrder == kFieldOrderLowerFirst) &&
                         settings_.scaleX == 1 && settings_.scaleY == 1 && settings_.quality >= kSubFrameFieldQuality &&
                         active >= 2;
  void* first = nullptr;
  void* second = nullptr;
  for (int i = 0; i < list->count; ++i) {
    void* record = Record(list, i);
    if (!IsActive(record)) continue;
    if (!first)
      first = record;
    else if (!second)
      second = record;
  }

  if (request.nativeFormat) {
    // The native format can come only from a single record passed through unchanged. Anything else
    // answers 1, which tells the caller that no buffer was made.
    if (active != 1 || !ops_->RenderPassThrough) return 1;
    CImageBuffer* buffer = nullptr;
    if (!ops_->RenderPassThrough(first, &settings_, pool_, fieldOrder, ops_->GetCompositorValue(first), &buffer)) {
      ReleaseBuffer(pool_, &buffer);
      return 1;
    }
    *out = buffer;
    return S_OK;
  }

  HRESULT code = S_OK;
  if (key) {
    if (CImageBuffer* hit = pool_->Lookup(key, &code)) {
      *out = hit;
      // A hit returns the status that Lookup filled in, so a buffer may come with a code other
      // than S_OK; RenderFrame then releases it.
      return code;
    }
  }
  if (active == 0) return 1;

  CImageBuffer* main = nullptr;
  CImageBuffer* field = nullptr;
  HRESULT hr = S_OK;
  // One active record is composited straight into the frame, and two with fields become one field
  // each. Two without fields, or three and more, go through the accumulators: three active records
  // with fields are weighted into both.
  if (active == 1 || (active == 2 && twoFields)) {
    ++composited_;
    hr = ops_->Composite(this, first, request.viewIndex, request.viewCount, request.context,
                         ops_->GetCompositorValue(first), &settings_.extension, &main);
    // When the first record is direct the second is not composited, so no merge follows and the
    // first makes up the whole frame.
    if (hr == S_OK && active == 2 && !(ops_->GetFlags(first) & kSubFrameDirect))
      hr = ops_->Composite(this, second, request.viewIndex, request.viewCount, request.context,
                           ops_->GetCompositorValue(second), &settings_.extension, &field);
  } else {
    hr = RenderSubFrames(list, request, twoFields, &main, &field);
  }
  // If one of the two instants had nothing to show there is no merge, and a main picture goes on
  // alone.
  if (SUCCEEDED(hr) && main && field) {
    hr = MergeFields(&main, field, ops_->GetRotation(first));
    // MergeFields has used up the field buffer; without this the releases below would drop it a
    // second time.
    field = nullptr;
  }
  if (FAILED(hr)) {
    ReleaseBuffer(pool_, &main);
    ReleaseBuffer(pool_, &field);
    return hr;
  }
  ReleaseBuffer(pool_, &field);
  if (!main) return 1;
  // A frame that ran out of memory or had a part fail somewhere inside is not
  // kept: it may lack a layer or an effect.
  if (pendingError_.load() == S_OK)
    CacheIfSlow(&main, RenderClock_Microseconds() - start, settings_.extension.frameRate, key, prefetched);
  *out = main;
  // Tagging hands back a buffer in place of the one given, and null there is reported as out of
  // memory.
  return main ? hr : E_OUTOFMEMORY;
}

HRESULT CRenderer::RenderFrame(CImageBuffer** out, const VideoFrameRequest& request, int prefetched) {
  if (out) *out = nullptr;
  int mainIndex = 0, secondIndex = -1;
  IHash* mainKey = nullptr;
  IHash* secondKey = nullptr;
  HRESULT hr = BuildFrameKeys(request, &mainIndex, &secondIndex, &mainKey, &secondKey);
  // Cleared before any pass runs, so that a failure noted during an earlier frame neither blocks
  // caching nor fails this one.
  pendingError_.store(S_OK);
  if (FAILED(hr)) return hr;
  CImageBuffer* buffer = nullptr;
  // The frame's project asks the 3-D track cache for its scenes; a frame that
  // composited lets go of those it no longer asks for.
  composited_ = 0;
  Scene3DStore_BeginFrame(scenes_, request.context ? request.context->project : nullptr);
  // Composing a split needs pixels to copy between the passes, so a native-format request that
  // still has two passes answers 1 without rendering.
  if (secondIndex >= 0 && request.nativeFormat) {
    hr = 1;
  } else {
    const int64_t start = RenderClock_Milliseconds();
    try {
      hr = RenderPass(&buffer, mainIndex, request, mainKey, prefetched);
      // The second pass runs only after a good main pass. If it then has nothing to render, its 1
      // becomes the result of the whole frame and the main buffer is released below.
      if (hr == S_OK && secondIndex >= 0) {
        CImageBuffer* other = nullptr;
        hr = RenderPass(&other, secondIndex, request, secondKey, prefetched);
        if (hr == S_OK && buffer) {
          buffer = ComposeSplitView(buffer, other, request.split);
          if (!buffer) hr = E_OUTOFMEMORY;
        } else {
          ReleaseBuffer(pool_, &other);
        }
      } else if (hr == S_OK && buffer) {
        // Called without a second buffer for the sake of the output conversion, which lives in the
        // same method.
        buffer = ComposeSplitView(buffer, nullptr, request.split);
        if (!buffer) hr = E_OUTOFMEMORY;
      }
    } catch (...) {
      HRESULT recorded = S_OK;
      // A failure recorded by the pool tells more than the exception does, so it is returned when
      // there is one; otherwise the answer is E_FAIL.
      hr = pool_->GetLastFailure(&recorded, nullptr, 1) && FAILED(recorded) ? recorded : E_FAIL;
    }
    if (buffer) buffer->SetRenderTime(static_cast<int32_t>(RenderClock_Milliseconds() - start));
  }
  mainKey->Release();
  if (secondKey) secondKey->Release();
  // A frame served wholly from the cache composited nothing and so asked for no scenes; ending it
  // here would let go of scenes the next frame may still want.
  if (hr == S_OK && composited_ > 0) Scene3DStore_EndFrame(scenes_);
  if (hr != S_OK) {
    ReleaseBuffer(pool_, &buffer);
    return hr;
  }
  if (out) {
    const HRESULT pending = pendingError_.exchange(S_OK);
    // Only an out-of-memory condition fails a finished frame. Any other noted failure still
    // delivers the picture, having merely kept it out of the cache.
    if (pending == E_OUTOFMEMORY) {
      ReleaseBuffer(pool_, &buffer);
      return E_OUTOFMEMORY;
    }
    *out = buffer;
  } else {
    // Without `out` the frame is rendered for its effect on the cache alone, and the caller's use
    // is dropped.
    ReleaseBuffer(pool_, &buffer);
  }
  return hr;
}
