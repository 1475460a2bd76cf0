// Frames of a whole project, as the video engine makes them from the
// project's active video context: the format a project's frames come in, the
// record of one frame and the frame itself, rendered through the frame entry
// points (VideoFrame_Get) and converted to the format asked for. A time with
// nothing to show (no video tracks, past the end) is black, and transparent
// where the format has alpha.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

struct IHash;
struct QZPROJECT;

// The format of the project's frames: 24-bit RGB by default, 32 bits for
// the 8-bit alpha pixel formats, 128-bit float ("QZDB") for the float one;
// the size turned with the output's rotation. E_FAIL when the active video
// context has no usable size or frame rate.
HRESULT VideoEngine_GetProjectFrameFormat(QZPROJECT* project, BITMAPINFOHEADER* header,
                                          tQZVIDEOEXTENSION* extension);
// Fills the 168-byte record of the project's frame: frame number, format,
// image size, stride, scale 1.0. A request with QZFRAMEREQUEST_USE_FORMAT
// names the compression and bit count wanted. E_FAIL when no frame can be
// made (no format, a frame before 0, a format the engine does not make).
HRESULT VideoEngine_GetProjectFrameInfo(QZPROJECT* project, int64_t frame, const QzFrameRequest* request,
                                        QzFrameRecord* record);
// Renders the project's frame in the header's format into `pixels` (at
// least the header's image size). E_INVALIDARG for a format the engine does
// not make or a buffer too small.
HRESULT VideoEngine_RenderProjectFrame(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                       void* pixels, uint32_t bytes);
// The same at the output's frame size (the header's), frame rate, pixel
// aspect and field order (`output`; null keeps the context's): `frame`
// counts at the output's rate. A render stream's frames.
HRESULT VideoEngine_RenderProjectFrameAs(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                         const tQZVIDEOEXTENSION* output, void* pixels, uint32_t bytes);
// Asks the render threads for the same frame ahead of need: S_OK with the
// frame's key (one reference) for VideoEngine_CollectProjectFrameAs or
// VideoEngine_DropProjectFrame; S_FALSE and no key when nothing was queued
// (no render threads, nothing to show, an effect that renders only on its
// caller's thread), and the caller renders the frame itself.
HRESULT VideoEngine_QueueProjectFrameAs(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                        const tQZVIDEOEXTENSION* output, IHash** key);
// The queued frame in the header's format, as VideoEngine_RenderProjectFrameAs
// gives it: waits for its job; a frame gone before it was picked up (or a null
// key) is rendered here. Takes the key's reference.
HRESULT VideoEngine_CollectProjectFrameAs(QZPROJECT* project, int64_t frame, IHash* key,
                                          const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION* output,
                                          void* pixels, uint32_t bytes);
// The same three for one view of a stereoscopic output: view `viewIndex`
// (0 left, 1 right) of `viewCount` (1 mono, 2 stereoscopic).
HRESULT VideoEngine_RenderProjectFrameView(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                           const tQZVIDEOEXTENSION* output, int32_t viewIndex, int32_t viewCount,
                                           void* pixels, uint32_t bytes);
HRESULT VideoEngine_QueueProjectFrameView(QZPROJECT* project, int64_t frame, const BITMAPINFOHEADER& header,
                                          const tQZVIDEOEXTENSION* output, int32_t viewIndex, int32_t viewCount,
                                          IHash** key);
HRESULT VideoEngine_CollectProjectFrameView(QZPROJECT* project, int64_t frame, IHash* key,
                                            const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION* output,
                                            int32_t viewIndex, int32_t viewCount, void* pixels, uint32_t bytes);
// Gives up a queued frame (its job cancelled or waited for); takes the key's reference.
void VideoEngine_DropProjectFrame(IHash* key);
// How many frames a render stream keeps queued ahead (0 without render threads).
int32_t VideoEngine_RenderLookAhead();
// True for the formats the engine makes: uncompressed RGB of 24 or 32 bits,
// and 128-bit float.
bool VideoEngine_MakesFormat(DWORD compression, int bitCount);
