// The AVI writer: OpenDML AVI (a RIFF 'AVI ' segment with a legacy index,
// then 'AVIX' segments past 1 GB, each stream with a super index over its
// per-segment indexes) holding one video stream, uncompressed 24-bit RGB, DV
// (our encoder, 720 x 480 or 720 x 576) or Motion JPEG (the imaging
// component's JPEG encoder), and integer PCM audio interleaved frame by frame.
// Frames are encoded on all processors in batches.
#pragma once

#include "kernel/fileio/qzrenderinterfaces.h"

HRESULT QzAviWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file);
// The exact frame rate behind a rounded one, as AVI's rate and scale.
void QzAvi_FrameRateRational(double rate, uint32_t* numerator, uint32_t* denominator);
