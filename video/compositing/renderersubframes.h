// How the frame renderer reaches the sub-frame records of its lists and the
// compositor that renders them. The renderer only carries the records: their
// layout, their keys and their release belong to the sub-frame builder, and
// compositing a record belongs to the compositor. Both are bound through this
// table, which the video services hand to every renderer they make. Until the
// compositor of one sub-frame is in the engine, the table is supplied by the
// caller (the tests bind a reference compositor); the services' own table then
// binds SubFrame_GetKey, SubFrame_Release, the compositor and the pass-through
// path of the sub-frame lists.
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/compositing/rendersettings.h"
#include "video/layers/subframelist.h"  // kSubFrameDirect

class CRenderer;
class CImageBuffer;
class CImageBufferPool;
struct IHash;

struct RendererSubFrameOps {
  int32_t recordSize;  // bytes of one record in the lists
  uint32_t (*GetFlags)(const void* record);
  int32_t (*IsSkipped)(const void* record);
  int32_t (*GetRotation)(const void* record);
  // The record's two accumulation weights: the frame (or first field) and the second field.
  void (*GetWeights)(const void* record, double* first, double* second);
  int32_t (*GetCompositorValue)(const void* record);
  // The record's content key, computed when needed; the record keeps it. Null when out of memory.
  IHash* (*GetKey)(void* record);
  // Releases everything the record holds and zeroes it.
  void (*Release)(void* record);
  // Composites the record into a new buffer of the pool (0 with a buffer, 1 for
  // no frame, a failure code otherwise).
  HRESULT (*Composite)(CRenderer* renderer, void* record, int32_t viewIndex, int32_t viewCount,
                       VideoFrameContextRef* context, int32_t compositorValue, const tQZVIDEOEXTENSION* extension,
                       CImageBuffer** out);
  // Starts media prefetch of the record's sources (may be null).
  void (*Prefetch)(CRenderer* renderer, void* record);
  // 1 when every cooked effect of the record may run on a render-pool thread (null: all may).
  int32_t (*AllEffectsThreadSafe)(void* record);
  // Serves the record's one media frame unchanged; true with a buffer (null: never).
  bool (*RenderPassThrough)(void* record, const RendererSettings* settings, CImageBufferPool* pool,
                            int32_t fieldOrder, int32_t compositorValue, CImageBuffer** out);
  // Asks the record's media streams to make its frames quick to read, ahead
  // of the record being rendered (may be null).
  void (*Prepare)(CRenderer* renderer, void* record, int64_t dueIn);
};
