/*
 * Writes a video as numbered still pictures, one batch of frames at a time. Each batch is copied
 * out of the source frame by frame, encoded in parallel, then written in frame order to temporary
 * files. A single HRESULT runs through all the stages, so the first failure stops the rest and
 * leads to the deletion of the temporaries.
 */
#include "kernel/fileio/writers/imagesequencewriter.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/writers/jpegencoder.h"
#include "kernel/fileio/writers/wicencode.h"
#include "kernel/fileio/writers/writerbase.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr int kImageSequenceWriterMaxBatch = 32;

class ImageSequenceWriter final : public QzRenderFileBase {
 public:
  explicit ImageSequenceWriter(const QZTEMPLATE& format) : QzRenderFileBase(format) {}

 protected:
  bool CommitsItself() const override { return true; }
  HRESULT WriteFile(const std::wstring& path, IQzRenderProgress* progress) override {
    if (video_.size() != 1) return E_UNEXPECTED;
    const QzStillCoding coding = template_.container == QZCONTAINER_JPEG ? QzStillCoding::kJpeg : QzStillCoding::kPng;
    int64_t frames = 0;
    HRESULT hr = PrepareVideo(video_[0], 24, &frames);
    if (FAILED(hr)) return hr;
    if (progress) progress->Begin(0, uint64_t(frames));
    const uint32_t row = QzWriter_Stride(24, template_.width);
    // One picture for each OpenMP thread, up to the limit: 8 threads give batches of 8, 64 threads
    // give 32. This bounds the memory held, as each place has a full uncompressed picture.
    const int batch = std::min(kImageSequenceWriterMaxBatch, std::max(1, omp_get_max_threads()));
    std::vector<std::vector<uint8_t>> pictures, coded;
    std::vector<HRESULT> results(size_t(batch), S_OK);
    std::vector<std::wstring> written;
    try {
      pictures.assign(size_t(batch), std::vector<uint8_t>(size_t(row) * template_.height));
      coded.assign(size_t(batch), {});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (int64_t f = 0; SUCCEEDED(hr) && f < frames;) {
      // The last batch may be short: 70 frames in batches of 32 go as 32, 32 and 6.
      const int count = int(std::min<int64_t>(batch, frames - f));
      for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
        const uint8_t* pixels = nullptr;
        int32_t stride = 0;
        void* handle = nullptr;
        hr = LockFrame(video_[0], f + i, &pixels, &stride, &handle);
        if (FAILED(hr)) break;
        // Copied row by row because the source's stride may differ from ours. Having its own copy
        // lets the frame be unlocked before the encoders start.
        for (int y = 0; y < template_.height; ++y)
          std::memcpy(pictures[size_t(i)].data() + size_t(row) * y, pixels + int64_t(stride) * y, row);
        video_[0]->UnlockFrame(handle);
      }
      if (FAILED(hr)) break;
#pragma omp parallel for schedule(dynamic, 1)
      // Each pass touches only the picture, result and coded bytes of its own index, so the
      // threads need no lock. Failures are left in results and looked at after the loop.
      for (int i = 0; i < count; ++i) {
        // PNG and JPEG hold computer RGB; the engine's pictures are studio RGB
        // (the JPEG encoder expands them as it encodes).
        const uint8_t* top = pictures[size_t(i)].data() + size_t(row) * (template_.height - 1);
        // Rows lie bottom row first, so both encoders start at the last row and step back by a
        // negative stride: with a height of 4, they start 3 rows in.
        if (coding == QzStillCoding::kJpeg) {
          results[size_t(i)] = QzJpeg_Encode(top, -int(row), template_.width, template_.height, template_.quality,
                                             QzJpegLevels::kStudioRgb, &coded[size_t(i)]);
        } else {
          QzLevels_StudioToFull(pictures[size_t(i)].data(), row, template_.width, template_.height, 3);
          results[size_t(i)] = QzStill_Encode(coding, top, -int(row), template_.width, template_.height,
                                              template_.quality, &coded[size_t(i)]);
        }
      }
      for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
        hr = results[size_t(i)];
        const std::wstring temporary = QzWriter_TemporaryPath(QzImageSequence_FramePath(path, f + i));
        QzOutFile out;
        if (SUCCEEDED(hr)) hr = out.Create(temporary);
        // Noted as soon as the file exists, so that one left half written is deleted too. Entry f
        // belongs to frame f, which the renaming below relies on.
        if (SUCCEEDED(hr)) written.push_back(temporary);
        if (SUCCEEDED(hr)) hr = out.Write(coded[size_t(i)].data(), coded[size_t(i)].size());
        // Closed whether or not the write succeeded; its result counts only if nothing failed
        // earlier, so the first error is the one returned.
        const HRESULT closed = out.Close();
        if (SUCCEEDED(hr)) hr = closed;
      }
      f += count;
      if (SUCCEEDED(hr)) hr = Report(progress, uint64_t(f));
    }
    // All or nothing: the frames replace what had their names only once all are whole.
    for (int64_t f = 0; SUCCEEDED(hr) && f < int64_t(written.size()); ++f)
      hr = QzWriter_Replace(written[size_t(f)], QzImageSequence_FramePath(path, f));
    if (FAILED(hr))
      for (const std::wstring& w : written) DeleteFileW(w.c_str());
    if (SUCCEEDED(hr)) {
      // No picture is written at `path` itself, so frame 0 stands for the sequence.
      finalPath_ = QzImageSequence_FramePath(path, 0);
      QzWriter_WriteProjectLink(meta_, finalPath_);
    }
    return hr;
  }
};

}  // namespace

std::wstring QzImageSequence_FramePath(const std::wstring& path, int64_t frame) {
  const size_t slash = path.find_last_of(L"\\/");
  const size_t dot = path.find_last_of(L'.');
  // A dot in a folder name is no extension: "a.b\shot" has its last dot before the slash, so frame
  // 7 becomes "a.b\shot0007".
  const bool hasDot = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  wchar_t number[32];
  // Four digits are a minimum; frame 12345 keeps all five.
  swprintf(number, 32, L"%04lld", static_cast<long long>(frame));
  return hasDot ? path.substr(0, dot) + number + path.substr(dot) : path + number;
}

HRESULT QzImageSequenceWriter_Create(const QZTEMPLATE* format, IQzRenderFile** file) {
  *file = new (std::nothrow) ImageSequenceWriter(*format);
  return *file ? S_OK : E_OUTOFMEMORY;
}
