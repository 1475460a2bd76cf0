/*
 * Keeps the one installed maker of stabilized-frame readers and asks it for each new reader,
 * giving null when none is installed.
 */
#include "media/stabilizedframes.h"

#include "kernel/base/qzservice.h"

namespace {
QzService<IStabilizedFrameReaders> g_readers;  // none: sub-clips play unstabilized
}  // namespace

IStabilizedFrameReaders* MediaServices_SetStabilizedFrameReaders(IStabilizedFrameReaders* readers) {
  return g_readers.Install(readers);
}

IStabilizedFrameReader* StabilizedFrameReader_Create() {
  IStabilizedFrameReaders* readers = g_readers.Installed();
  return readers ? readers->Create() : nullptr;
}
