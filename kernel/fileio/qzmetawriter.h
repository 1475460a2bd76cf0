// Writing a media file's markers and regions back into the file: the
// metadata writer a file-format plug-in makes for a path, fed by a metadata
// supplier (IQzReadMeta) and told to write. Our own formats keep them where
// their readers find them: a WAV file (RIFF, RF64, BW64) in its cue point and
// associated-data lists (sampler loops that no longer match a region are
// dropped from its sampler chunk), an AVI file and an AIFF or AIFF-C file in
// our marker chunk ("qzmk", at the end of the last form; in an AIFF file with
// a big-endian size, as AIFF chunks have).
// Every other chunk and every sample stays byte for byte as it was. The file
// is rewritten beside itself and put in its place only when the whole copy
// succeeded, so a failed write leaves the file as it was.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/fileio/qzmetachunks.h"
#include "kernel/fileio/qzreadinterfaces.h"

// {6B1D2E40-5C7A-4E9B-8F21-3A4D5C6E7F80}
struct IQzWriteMeta : public IUnknown {
  // The supplier whose marker stream is written (a reference is taken).
  virtual HRESULT STDMETHODCALLTYPE SetMetadata(IQzReadMeta* meta) = 0;
  // Replaces the file's markers and regions with the supplier's. `sampleRate`
  // is the rate the caller's positions were made at, used where the file
  // names none (0: the file's own).
  virtual HRESULT STDMETHODCALLTYPE Write(uint32_t sampleRate) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
extern const IID IID_IQzWriteMeta;

// Capability flags of a format's metadata: it writes markers into the file
// itself; it keeps them in a side file (none of ours does).
enum : uint32_t {
  QZMETACAPS_SIDE_FILE = 0x4,
  QZMETAFLAG_WRITES_MARKERS = 0x4,
};

// The flags of the plug-in with the class id (0 for a class that writes none).
uint32_t QzMetaWriter_FormatFlags(REFGUID formatClass);
// Whether the plug-in's writer takes this very file (its header is one the
// writer rewrites: a Wave64 file, say, is read by the WAV plug-in but keeps
// no markers).
bool QzMetaWriter_TakesFile(REFGUID formatClass, const wchar_t* path);
// A writer for the file; E_NOTIMPL for a plug-in that writes no metadata.
HRESULT QzMetaWriter_Create(REFGUID formatClass, const wchar_t* path, IQzWriteMeta** writer);

// A supplier whose marker stream holds these markers and regions alone.
HRESULT QzMarkerMeta_Create(const std::vector<QzStoredMarker>& markers, IQzReadMeta** meta);
