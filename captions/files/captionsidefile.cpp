/*
 * Collects the caption records the segmenter makes from added frames and holds them in memory
 * until the commit. The commit then flushes the segmenter, sorts the records, writes them to a
 * temporary file and moves that over the target. Open has to come before frames and commit, and
 * abandoning frees the records and deletes the temporary file.
 */
#include "captions/files/captionsidefile.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "captions/files/captionformats.h"

namespace CCLib {

namespace {
constexpr wchar_t kTemporarySuffix[] = L".tmp";
}  // namespace

CaptionSideFile::CaptionSideFile() : segmenter_(Keep, this) {}

CaptionSideFile::~CaptionSideFile() {
  Abandon();
  FreeRecords();
}

HRESULT CaptionSideFile::Keep(CaptionData* record, void* user) {
  if (!record) return S_OK;
  auto* self = static_cast<CaptionSideFile*>(user);
  try {
    self->records_.push_back(record);
  } catch (const std::bad_alloc&) {
    // The record is owned here from the call on, so one that cannot be stored must be freed.
    free(record);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void CaptionSideFile::FreeRecords() {
  for (CaptionData* record : records_) free(record);
  records_.clear();
}

// In the order the captions start (each channel's own order kept), each
// through the writer's side-file receiver, which frees it.
HRESULT CaptionSideFile::WriteRecords() {
  std::stable_sort(records_.begin(), records_.end(),
                   [](const CaptionData* a, const CaptionData* b) { return a->start < b->start; });
  HRESULT hr = S_OK;
  size_t next = 0;
  for (; next < records_.size() && SUCCEEDED(hr); ++next)
    hr = CaptionFileWriter::SideFileCallback(records_[next], &writer_);
  // The receiver has freed each record before next, the failed one included. If the third of five
  // fails, next is 3: those three pointers are dropped and the other two freed, with none freed
  // twice.
  records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(next));
  FreeRecords();
  return hr;
}

void CaptionSideFile::Abandon() {
  FreeRecords();
  if (!open_) return;
  writer_.Close();
  DeleteFileW(temporary_.c_str());
  open_ = false;
}

HRESULT CaptionSideFile::Open(const wchar_t* path, double frameRate) {
  if (!path) return E_INVALIDARG;
  const CaptionFormat* format = CaptionFormat_ForPath(path);
  if (!format || !format->sideFile || format->written == CaptionFileForm::kNotWritten) return E_INVALIDARG;
  Abandon();
  target_ = path;
  temporary_ = target_ + kTemporarySuffix;
  writer_.SetFrameRate(frameRate);
  segmenter_.SetFrameRate(frameRate);
  // The form is passed explicitly because the temporary name ends in ".tmp" and would always
  // choose SCC.
  const HRESULT hr = writer_.OpenAs(temporary_.c_str(), format->written == CaptionFileForm::kXcc);
  open_ = SUCCEEDED(hr);
  return hr;
}

HRESULT CaptionSideFile::AddFrame(int64_t frame, uint32_t tag, const uint8_t* bytes, size_t count) {
  if (!open_) return E_UNEXPECTED;
  return segmenter_.EncodeAt(frame, tag, bytes, count);
}

HRESULT CaptionSideFile::Commit() {
  if (!open_) return E_UNEXPECTED;
  HRESULT hr = segmenter_.Flush();
  // Runs even after a failed flush, so the held records are freed; the earliest failure is still
  // the one returned.
  const HRESULT written = WriteRecords();
  if (SUCCEEDED(hr)) hr = written;
  const HRESULT closed = writer_.Close();
  if (SUCCEEDED(hr)) hr = closed;
  if (SUCCEEDED(hr) && !HasCaptions()) hr = S_FALSE;
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
  if (hr == S_OK && !MoveFileExW(temporary_.c_str(), target_.c_str(), kReplace)) hr = HRESULT_FROM_WIN32(GetLastError());
  if (hr != S_OK) DeleteFileW(temporary_.c_str());
  open_ = false;
  return hr;
}

}  // namespace CCLib
