// Rendering a transform filter of a chain: the saved states around a time
// (the automation blocks), and the apply calls that load a state into the
// filter, render, and blend towards the next keyframe's state.
//
// Between two keyframes with different states the filter renders once with
// each state and the two pictures are mixed by the position (0 at the first
// keyframe, 1 at the second, shaped by the first keyframe's curve). Images
// are 32-bit premultiplied BGRA (types 28, 29) or, for filters that accept
// them, four floats per pixel (type 32); the output has the input's size.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/videofx/qzvideofiltercache.h"
#include "kernel/videofx/qzvideotransform.h"

// The words after the position of an uncooked filter and transition render.
constexpr int kQzFilterApplyWords = 6;
constexpr int kQzTransitionApplyWords = 5;

// The states of the keyframes around `time` − `start` (relative to the
// owner): block 1 the state of the last keyframe at or before it (the first
// keyframe before every keyframe), block 2 the next keyframe's (empty after
// the last keyframe and after a hold curve), and the shaped position between
// them. Blocks are copies the caller frees with QzVideoPlugin_FreeAutomationParams.
// No keyframe list: both blocks empty, S_OK. E_OUTOFMEMORY leaves nothing allocated.
HRESULT QzVideoPlugin_GetAutomationParamsAt(void** block1, uint32_t* size1, void** block2, uint32_t* size2,
                                            double* position, const tQZVIDEOFILTERCACHE* cache, int64_t time,
                                            int64_t start, int64_t length, double frameRate);
void QzVideoPlugin_FreeAutomationParams(void* block);
// The position between two keyframes for a curve (kQzKeyCurve*; 6 and 7 hold).
double QzVideoPlugin_ShapePosition(int32_t curve, double linear);

// A filter render: loads block 1 into the filter's state (`state`, queried
// for IPersistStreamInit; the transform itself when null), renders the source
// (the destination itself when the source has no header), and, when block 2
// differs from block 1, renders with block 2 too and mixes by `position`.
// S_FALSE when the filter made no picture; its failures unchanged.
HRESULT QzVideoPlugin_ApplyFilterAutoCookedEx(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& source,
                                              IQzVideoTransformFactory* factory, IUnknown* transform,
                                              IUnknown* state, int zero, uint32_t size1, const void* block1,
                                              uint32_t size2, const void* block2, double position, double gamma,
                                              DWORD reserved, BOOL floatFlag, DWORD quality);
// A transition render from `from` to `to` at `progress` (0 to 1, handed to
// the transform's effect interface), with the blocks as for filters.
HRESULT QzVideoPlugin_ApplyTransitionCooked(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& from,
                                            const QZVIDEOFXIMAGE& to, IQzVideoTransformFactory* factory,
                                            IUnknown* transform, IUnknown* state, uint32_t size1,
                                            const void* block1, uint32_t size2, const void* block2,
                                            double position, double progress, double gamma, BOOL floatFlag,
                                            DWORD quality);
// Uncooked: the cache's filter at the effect time `time` (100-ns units
// relative to the owner), its keyframes giving the blocks. `further` holds
// kQzFilterApplyWords words (null: zeros): gamma is not among them.
HRESULT QzVideoPlugin_ApplyFilterAuto(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& source,
                                      tQZVIDEOFILTERCACHE* cache, IQzVideoTransformFactory* factory, double time,
                                      const DWORD* further);
// Uncooked transition with the cache's current state at `progress`.
HRESULT QzVideoPlugin_ApplyTransition(const QZVIDEOFXIMAGE& destination, const QZVIDEOFXIMAGE& from,
                                      const QZVIDEOFXIMAGE& to, tQZVIDEOFILTERCACHE* cache,
                                      IQzVideoTransformFactory* factory, double progress, const DWORD* further);
