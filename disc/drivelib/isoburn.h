// The data disc's burn on an image recorder: a job that writes the ISO 9660
// image of its files into the recorder's folder as "disc.iso", under a
// temporary name until it is whole, so that a failure or a cancel leaves
// the disc blank. Its states are the drive library's (preparing, lead-in,
// data, lead-out, closing), the data's position and total in milliseconds of
// work (disc/drivelib/worktime.h), the buffer's in sectors; a chosen speed
// paces the write as a drive of that speed would (75 sectors a second at 1x).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "disc/drivelib/discjob.h"
#include "disc/drivelib/isoimage.h"

// 0 and this mean the fastest.
constexpr uint32_t kIsoBurnFastestSpeed = 65535;

struct IsoBurnRequest {
  std::wstring folder;  // the image recorder's
  bool testWrite = false;  // read and pace the whole write, write nothing
  uint32_t writeSpeed = 0;
};

// The job (not started) for a laid-out image, which it takes. A disc that
// is missing, used (a write-once one, or a rewritable one not erased:
// QZ_E_DISC_NOTBLANK), or too small (E_ABORT) ends it before anything is
// written; the recorder's injected failure ends it with QZ_E_WRITEFAILED.
IQzCDJob* IsoBurnJob_Create(std::unique_ptr<IsoImage> image, const IsoBurnRequest& request);
