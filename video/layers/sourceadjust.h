// The steps of an event source's pipeline that change the geometry or the
// alpha of its frame, or draw on it: one eye of a stereoscopic frame, crop,
// line shift and borders, alpha preparation, quarter and half turns, the take
// label, the pan/crop mask, and the fitting into the output frame. Each step
// takes the caller's use of the working buffer and returns the buffer that
// replaces it (a step that cannot take a buffer returns its input).
//
// Rows: crop rectangles, borders and fitting rectangles count from the top
// row shown; the line shift moves rows in memory order (as the copy kernel
// counts them).
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/layers/eventlayer.h"

class CImageBuffer;
class CImageBufferPool;

// The view `eye` of `views` of the layout: a side-by-side view is
// width/views columns, an over-under view height/views rows counted from
// the top, an alternate-lines view every views-th line from the top; scaled
// to the full frame with the copy flags. Swapped eyes mirror the index.
// Layouts other than 2 to 6 give the buffer unchanged.
CImageBuffer* Source_ExtractEye(CImageBuffer* buffer, CImageBufferPool* pool, DWORD copyFlags, int32_t layout,
                                int32_t swapEyes, int32_t eye, int32_t views);
// The crop (when on), then the line shift by one row (when set: negative
// moves the picture up, repeating the last-but-one row in memory order at the
// end; positive down, repeating the second row at the start), then the
// borders (opaque black bands above and below).
CImageBuffer* Source_CropShiftBorders(CImageBuffer* buffer, CImageBufferPool* pool, const EventLayerRecord* layer);
// QzDibPrepAlpha over the writable frame; the alpha flag follows the mode.
CImageBuffer* Source_PrepareAlpha(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double attribute,
                                  const QZALPHAPREP* alpha);
// Direction 1 turns clockwise (the left column becomes the top row), 3 the other way.
CImageBuffer* Source_Rotate90(CImageBuffer* buffer, CImageBufferPool* pool, int32_t direction);
CImageBuffer* Source_Rotate180(CImageBuffer* buffer, CImageBufferPool* pool);
// The stream's picture turned by its rotation code (1 or 3 a quarter turn, 2 a half turn, else as it is).
CImageBuffer* Source_TurnByRotation(CImageBuffer* buffer, CImageBufferPool* pool, int32_t rotation);
// The mask renders itself into the writable frame at the time.
CImageBuffer* Source_ApplyMask(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double attribute,
                               int64_t time, IPanCropMask* mask);
// The source fitted into a new buffer of the output format, scaled from the
// layer's source rectangle into its destination rectangle (QzDibCopy with the
// copy flags: 18.14 rectangles), the rest transparent black. A layer that
// asks for a textured polygon (kLayerPolygon with more than 2 vertices) gets
// the source, in the output's pixel type, drawn as that polygon with
// anti-aliased edges over transparent black (TexturedPolygon_Fill; a failure
// becomes the context's pending error). `uncovered` (may be null) tells that the output has
// transparent areas; its alpha flag is then set. The source's use is taken.
CImageBuffer* Source_FitToFrame(FrameRenderContext* context, const EventLayerRecord* layer, CImageBuffer* source,
                                const FrameOutputFormat& output, DWORD copyFlags, int32_t* uncovered);
// The rectangle (18.14, top counted from the top row shown) a picture of the
// size and pixel aspect takes when fitted whole into the frame, centred: full
// height when its display aspect is narrower than the frame's, else full width;
// half the spare pixels (whole pixels, rounded down) before it. Aspects
// outside 0.01 to 100 count as 1.
RECT Fit_CenteredRect(int32_t width, int32_t height, double pixelAspect, int32_t frameWidth, int32_t frameHeight,
                      double framePixelAspect);
