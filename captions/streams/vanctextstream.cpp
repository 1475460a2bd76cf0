/*
 * Gathers caption pairs from the ancillary lines of captured frames and hands them out again by
 * frame number. AddFrameVanc numbers the frames in call order, stores the records it finds in a
 * map and, while a side file is open, has the same search feed that file's segmenter.
 * ReadCaptionBytes looks a frame up in the map and leaves it there, so frames can be read
 * repeatedly and in any order. The lock covers the map alone, not the side file or the frame
 * counter.
 */
#include "captions/streams/vanctextstream.h"

#include <cstring>
#include <new>

namespace CCLib {

namespace {

constexpr double kVancStreamLeastRate = 0.0001;
constexpr double kVancStreamDefaultRate = 30000.0 / 1001.0;

#pragma pack(push, 1)
struct VancRecordHeader {
  uint32_t tag;
  uint32_t size;
};
#pragma pack(pop)

}  // namespace

CQzReadVANCTextStream::~CQzReadVANCTextStream() { CloseSideFile(); }

// Puts the side file in place (S_FALSE: it held no caption and is gone).
HRESULT CQzReadVANCTextStream::CloseSideFile() {
  // Taking the file out of the member first makes a second close return S_OK, and the file object
  // goes away even when the commit fails.
  std::unique_ptr<CaptionSideFile> file = std::move(file_);
  return file ? file->Commit() : S_OK;
}

HRESULT CQzReadVANCTextStream::OpenSideFile(const wchar_t* path, double frameRate) {
  frame_ = 0;
  // A failed commit of the previous file does not stop the new one from opening; it is reported at
  // the end. A null path only closes and restarts the numbering.
  const HRESULT closed = CloseSideFile();
  {
    std::lock_guard<std::mutex> hold(lock_);
    frames_.clear();
  }
  if (!path) return FAILED(closed) ? closed : S_OK;
  auto file = std::unique_ptr<CaptionSideFile>(new (std::nothrow) CaptionSideFile);
  if (!file) return E_FAIL;
  if (FAILED(file->Open(path, frameRate > kVancStreamLeastRate ? frameRate : kVancStreamDefaultRate))) return E_FAIL;
  file_ = std::move(file);
  return FAILED(closed) ? closed : S_OK;
}

HRESULT CQzReadVANCTextStream::AddFrameVanc(const uint8_t* lines, uint32_t bytesPerLine, uint32_t lineStride,
                                            uint32_t lineCount, bool tenBit) {
  // The number is used up even if the search fails, so later frames keep their places.
  const int64_t frame = frame_++;
  TaggedPairList* found = nullptr;
  // The pairs go to the side file's segmenter here, on the capture thread.
  Cc608Segmenter* segmenter = file_ ? file_->FrameSegmenter() : nullptr;
  HRESULT hr = FindVancCaptionPackets(lines, bytesPerLine, lineStride, lineCount, tenBit, &found, frame, segmenter);
  HRESULT sideFile = S_OK;
  // If the second search succeeds, this frame is stored and the side file's error is still
  // returned, once: later frames find no file.
  if (FAILED(hr) && segmenter) {
    // The side file failed (a full disk, say): it is given up, not kept
    // half written, and the frames' records are still kept for the capture.
    sideFile = hr;
    file_.reset();
    hr = FindVancCaptionPackets(lines, bytesPerLine, lineStride, lineCount, tenBit, &found, frame, nullptr);
  }
  std::unique_ptr<TaggedPairList> list(found);
  if (FAILED(hr)) return hr;
  if (list->count > 0) {
    try {
      std::lock_guard<std::mutex> hold(lock_);
      frames_[frame] = std::move(list);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return sideFile;
}

HRESULT CQzReadVANCTextStream::QueryInterface(REFIID iid, void** out) { return AnswerTextStreamFaces(iid, out); }

ULONG CQzReadVANCTextStream::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG CQzReadVANCTextStream::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CQzReadVANCTextStream::ReadCaptionBytes(IStream* out, int64_t frame, uint32_t, int64_t* frameOut,
                                                QzCaptionReadInfo* info) {
  if (!out) return E_INVALIDARG;
  if (frameOut) *frameOut = frame;
  if (info) *info = QzCaptionReadInfo{1, 0.0f};
  LARGE_INTEGER zero{};
  HRESULT hr = out->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  // Held through the writes, because `list` refers into the map, which OpenSideFile clears.
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = frames_.find(frame);
  if (found == frames_.end()) return S_OK;
  const TaggedPairList& list = *found->second;
  for (int i = 0; i < list.count && SUCCEEDED(hr); ++i) {
    const TaggedCaptionPair& entry = list.entries[i];
    uint8_t bytes[sizeof(VancRecordHeader) + sizeof entry.data];
    const VancRecordHeader header{entry.tag, sizeof entry.data};
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, entry.data, sizeof entry.data);
    ULONG written = 0;
    hr = out->Write(bytes, sizeof bytes, &written);
    if (SUCCEEDED(hr) && written != sizeof bytes) hr = STG_E_MEDIUMFULL;
  }
  return hr;
}

}  // namespace CCLib
