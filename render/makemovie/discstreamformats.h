// The disc formats the wizard's disc streams page renders a DVD's streams in:
// the disc library knows the disc video and audio tables and their file
// renderers (disc/wizarddiscstreams.h), and start-up installs its answers
// here, so that the wizard never includes the disc library above it. Without
// them the page has no DVD streams: no class (QZ_E_NOCODEC), row 0 and no
// size estimate (0, so no space check).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzrenderinterfaces.h"

struct IDiscStreamFormats {
  // The disc video row of a project's frame rate and shape.
  virtual int VideoRow(double frameRate, bool widescreen) = 0;
  // The file class (a reference the caller releases) and a new template
  // (QzFio_FreeTemplate frees it) of a DVD's video object in the row, and
  // of a DVD's AC-3 sound, 5.1 or stereo, at `bitRate` bits a second. A
  // missing class is QZ_E_NOCODEC (nothing returned); a template the class
  // cannot make is S_FALSE with the class and a null template.
  virtual HRESULT MakeVideoStream(int row, IQzRenderFileClass** renderClass, QZTEMPLATE** format) = 0;
  virtual HRESULT MakeAudioStream(bool surround, uint32_t bitRate, IQzRenderFileClass** renderClass,
                                  QZTEMPLATE** format) = 0;
  // Bytes of a stream of `length` (100-ns units) at `bitsPerSecond`.
  virtual uint64_t EstimateStreamBytes(int64_t length, int64_t bitsPerSecond) = 0;

 protected:
  ~IDiscStreamFormats() = default;
};

// Installs the answers (null takes them back) and returns the ones replaced.
IDiscStreamFormats* MakeMovie_InstallDiscFormats(IDiscStreamFormats* formats);
// The installed answers, or the quiet ones above.
IDiscStreamFormats& MakeMovie_DiscFormats();
