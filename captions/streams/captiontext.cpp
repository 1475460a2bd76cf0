/*
 * Pulls caption byte pairs out of a text stream frame by frame and feeds them to a caption side
 * file. For each frame the text stream fills a fresh memory stream with tagged packets, which are
 * sorted into one byte list a field, and the first pair of each list goes on to the side file. The
 * first failure ends the run, and committing the side file is left to the caller.
 */
#include "captions/streams/captiontext.h"

#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

constexpr size_t kPairBytes = 2;
constexpr uint8_t kCaptionTextParityOff = 0x7F;
constexpr int kCaptionTextFields = 2;
constexpr uint32_t kCaptionTextFieldTags[kCaptionTextFields] = {CCLib::kTagCea608Field1, CCLib::kTagCea608Field2};

// No bytes at all means the end: S_FALSE with `ended` set. A partial read, say 5 of 8 bytes, is
// E_FAIL.
HRESULT ReadExactly(IStream* stream, void* data, ULONG bytes, bool* ended) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(data, bytes, &read);
  if (FAILED(hr)) return hr;
  *ended = read == 0;
  if (read == 0) return S_FALSE;
  return read == bytes ? S_OK : E_FAIL;
}

// The pairs of each field of one frame's packets, in order.
HRESULT FieldPairs(IStream* packets, std::vector<uint8_t> pairs[kCaptionTextFields]) {
  for (int field = 0; field < kCaptionTextFields; ++field) pairs[field].clear();
  std::vector<uint8_t> data;
  for (;;) {
    CaptionPacketHeader header{};
    bool ended = false;
    HRESULT hr = ReadExactly(packets, &header, sizeof(header), &ended);
    if (ended) return S_OK;
    if (FAILED(hr)) return hr;
    if (header.size > kCaptionPacketBytes) return E_FAIL;
    data.resize(header.size);
    if (header.size) {
      hr = ReadExactly(packets, data.data(), header.size, &ended);
      // S_FALSE fails here too: a stream that ends right after a header lacks the data the header
      // announced.
      if (hr != S_OK) return E_FAIL;
    }
    const int field = header.tag == kCaptionTagField1 ? 0 : header.tag == kCaptionTagField2 ? 1 : -1;
    // The data of other tags is already read, so the next read starts at a header.
    if (field < 0) continue;
    if (header.size % kPairBytes) return E_UNEXPECTED;  // pairs only
    pairs[field].insert(pairs[field].end(), data.begin(), data.end());
  }
}

}  // namespace

HRESULT CaptionText_ExtractCaptions(IQzReadTextStream* data, int64_t frames, CaptionCancelCheck cancel,
                                    void* context, CCLib::CaptionSideFile* file, bool* captions) {
  if (!data || !file || !captions) return E_POINTER;
  *captions = false;
  if (frames <= 0) return S_FALSE;
  std::vector<uint8_t> pairs[kCaptionTextFields];
  for (int64_t frame = 0; frame < frames; ++frame) {
    // Percent done, 0 to 99: frame 150 of 300 gives 50.
    if (cancel && cancel(context, static_cast<int>(frame * 100 / frames))) return QZ_E_CANCELLED;
    IStream* packets = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &packets);
    if (FAILED(hr)) return hr;
    ULARGE_INTEGER room{};
    room.QuadPart = kCaptionPacketBytes;
    packets->SetSize(room);
    hr = data->ReadCaptionBytes(packets, frame, kCaptionReadBudget, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
      LARGE_INTEGER at{};
      ULARGE_INTEGER end{};
      packets->Seek(at, STREAM_SEEK_CUR, &end);
      packets->SetSize(end);  // what the frame wrote, not the room made for it
      packets->Seek(at, STREAM_SEEK_SET, nullptr);
      hr = FieldPairs(packets, pairs);
    }
    packets->Release();
    if (FAILED(hr)) return hr;
    // A frame carries one pair a field, as on line 21: the first is the frame's.
    for (int field = 0; field < kCaptionTextFields; ++field) {
      const std::vector<uint8_t>& p = pairs[field];
      if (p.size() < kPairBytes) continue;
      // Bit 7 is parity, so 0x80 0x80 counts as a null pair: it leaves the flag alone but is still
      // added.
      if ((p[0] & kCaptionTextParityOff) || (p[1] & kCaptionTextParityOff)) *captions = true;
      hr = file->AddFrame(frame, kCaptionTextFieldTags[field], p.data(), kPairBytes);
      if (FAILED(hr)) return hr;
    }
  }
  return *captions ? S_OK : S_FALSE;
}
