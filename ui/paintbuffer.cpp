#include "ui/paintbuffer.h"

#include "kernel/base/qzservice.h"

namespace {
QzService<IQzPaintBuffer> g_paintBuffer;  // none: each paint makes its own buffer
}

IQzPaintBuffer* QzPaintBuffer_Install(IQzPaintBuffer* buffer) { return g_paintBuffer.Install(buffer); }

IQzPaintBuffer* QzPaintBuffer_Get() { return g_paintBuffer.Installed(); }
