// Captions carried by a caption text stream: per frame, the stream writes
// the frame's caption records (an 8-byte header: a four-character tag and
// the data size, then the data) into a memory stream through the kernel's
// text-stream interface (IQzReadTextStream::ReadCaptionBytes); the byte
// pairs of both fields (tags "6081" and "6082": CC1 and CC2, CC3 and CC4) go
// through the caption side file's segmenter and writer, as the line-21
// extraction does for video. CEA-708 data ("708h", "708d") are passed over.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "captions/files/captionsidefile.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "captions/line21/line21extract.h"
#include "captions/streams/captiontags.h"

constexpr uint32_t kCaptionPacketBytes = 4000;  // the most one frame's data may hold
// The data bytes a frame's read asks for: a pair a field and room for more.
constexpr uint32_t kCaptionReadBudget = 20;

#pragma pack(push, 1)
struct CaptionPacketHeader {
  DWORD tag;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(CaptionPacketHeader) == 8, "stored header");

// Reads every frame's packets from the caption data into the opened side
// file, the frame's first pair of each field at the frame; the caller
// commits it.
// S_OK with `captions` set when any pair other than the null pair came,
// S_FALSE without; E_FAIL for a packet larger than 4,000 bytes or cut short;
// QZ_E_CANCELLED when the check says so; the side file's write failure.
HRESULT CaptionText_ExtractCaptions(IQzReadTextStream* data, int64_t frames, CaptionCancelCheck cancel,
                                    void* context, CCLib::CaptionSideFile* file, bool* captions);
