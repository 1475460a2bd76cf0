/*
 * Carries a render from the supplied streams to a finished file. QzRenderFileBase collects the
 * path, streams and metadata supplier, and Render has the derived writer fill a temporary file
 * that then replaces the output. The helpers negotiate a format with a stream before reading from
 * it, and a writer puts its bytes out through QzOutFile, whose first error sticks, so several
 * writes can be made before the result is checked. The QzWriter_Read functions parse the
 * supplier's lists of sized items, which QzWriter_WriteListChunks packs into chunks.
 */
#include "kernel/fileio/writers/writerbase.h"

#include "kernel/dib/qzyuv.h"

#include <algorithm>
#include <cstring>

#include "kernel/dib/qzyuv.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzmetachunks.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr size_t kOutBufferBytes = 4u << 20;
constexpr wchar_t kTemporarySuffix[] = L".rendering~";
constexpr uint32_t kListHeaderBytes = 12;
constexpr uint32_t kMarkerItemBytes = 28;
constexpr uint32_t kCommandItemBytes = 28;
constexpr uint32_t kSummaryItemBytes = 12;
constexpr uint32_t kKeyframeItemBytes = 20;
// Limits on sizes read from a stream, so that a damaged count or length cannot ask for a huge
// allocation or an endless loop.
constexpr uint32_t kMaxItemTextBytes = 1u << 20;
constexpr uint32_t kMaxItems = 1u << 20;

HRESULT LastError() {
  const DWORD error = GetLastError();
  // Error 0 would turn into S_OK and make a failure look like success, hence E_FAIL.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Reads exactly `bytes`: the list streams may answer a failure at an item's
// end although they delivered every byte asked for.
bool ReadExactly(IStream* stream, void* data, ULONG bytes) {
  if (bytes == 0) return true;
  ULONG read = 0;
  stream->Read(data, bytes, &read);
  return read == bytes;
}

// The length is in bytes of UTF-16, so an odd one is refused. The text ends at its first null if
// it has one: 6 bytes holding "ab" and a terminator give 2 characters. On failure `text` is left
// empty.
bool ReadText(IStream* stream, uint32_t bytes, std::wstring* text) {
  text->clear();
  if (bytes == 0) return true;
  if (bytes > kMaxItemTextBytes || bytes % 2) return false;
  std::wstring t(bytes / 2, L'\0');
  if (!ReadExactly(stream, t.data(), bytes)) return false;
  t.resize(wcsnlen(t.c_str(), t.size()));
  *text = std::move(t);
  return true;
}

// The list header of a stream: its item count, the stream at the first item.
bool ReadListHeader(IStream* stream, uint32_t* count) {
  uint32_t head[3];
  if (!ReadExactly(stream, head, sizeof(head)) || head[0] < kListHeaderBytes) return false;
  // The header states its own size, so a longer one is read past: a size of 16 skips 4 bytes to
  // reach the first item.
  for (uint32_t skip = head[0] - kListHeaderBytes; skip; --skip) {
    uint8_t b;
    if (!ReadExactly(stream, &b, 1)) return false;
  }
  *count = std::min(head[2], kMaxItems);
  return true;
}

// Moves from the `read` bytes of an item already taken to the item's stated size, so items with
// extra fields at their end still parse. The item's texts come after that size and are not counted
// in it.
bool SkipTo(IStream* stream, uint32_t read, uint32_t itemBytes) {
  for (; read < itemBytes; ++read) {
    uint8_t b;
    if (!ReadExactly(stream, &b, 1)) return false;
  }
  return true;
}

}  // namespace

// Closes the handle without flushing: bytes still in the buffer reach the disk through Close,
// which a writer must call to learn whether the file is whole.
QzOutFile::~QzOutFile() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

HRESULT QzOutFile::Create(const std::wstring& path) {
  file_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return result_ = LastError();
  try {
    // Reserved once at the full size. Write never lets the buffer grow past it, so appending does
    // not reallocate later.
    buffer_.reserve(kOutBufferBytes);
  } catch (const std::bad_alloc&) {
    return result_ = E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT QzOutFile::Flush() {
  if (FAILED(result_)) return result_;
  const uint8_t* p = buffer_.data();
  size_t left = buffer_.size();
  while (left) {
    DWORD written = 0;
    const DWORD chunk = DWORD(std::min<size_t>(left, 1u << 30));
    if (!::WriteFile(file_, p, chunk, &written, nullptr)) return result_ = LastError();
    // A write that succeeds with no bytes would keep this loop running forever, so it counts as a
    // full disk.
    if (written == 0) return result_ = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    p += written;
    left -= written;
    // Counted per write so that `flushed_` is both the file pointer's place and the file offset of
    // the buffer's first byte; PatchAt relies on both.
    flushed_ += written;
  }
  buffer_.clear();
  return S_OK;
}

// Keeps `position_` equal to `flushed_` plus the buffer's size. The buffer is emptied as soon as
// it is full, so there is room at each turn: 5 MiB into an empty buffer puts 4 MiB on disk and
// leaves 1 MiB waiting.
HRESULT QzOutFile::Write(const void* data, size_t bytes) {
  if (FAILED(result_)) return result_;
  if (file_ == INVALID_HANDLE_VALUE) return result_ = E_UNEXPECTED;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (bytes) {
    const size_t room = kOutBufferBytes - buffer_.size();
    const size_t n = std::min(room, bytes);
    buffer_.insert(buffer_.end(), p, p + n);
    p += n;
    bytes -= n;
    position_ += int64_t(n);
    if (buffer_.size() == kOutBufferBytes && FAILED(Flush())) return result_;
  }
  return S_OK;
}

HRESULT QzOutFile::Pad(size_t bytes) {
  static const uint8_t kZeros[256] = {};
  while (bytes && SUCCEEDED(result_)) {
    const size_t n = std::min(bytes, sizeof(kZeros));
    Write(kZeros, n);
    bytes -= n;
  }
  return result_;
}

// The range must lie wholly within what was written before; it is not checked here. With 4194304
// bytes flushed, offset 4194400 is byte 96 of the buffer, while offset 4 goes to the file.
HRESULT QzOutFile::PatchAt(int64_t offset, const void* data, size_t bytes) {
  if (FAILED(result_)) return result_;
  if (offset >= flushed_) {  // still in the buffer
    std::memcpy(buffer_.data() + (offset - flushed_), data, bytes);
    return S_OK;
  }
  // Flushing first puts a range that begins on disk and ends in the buffer wholly on disk, so one
  // write covers it.
  if (FAILED(Flush())) return result_;
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD written = 0;
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
      !::WriteFile(file_, data, DWORD(bytes), &written, nullptr) || written != bytes)
    return result_ = LastError();
  // Later flushes write at the file pointer, so it must return to the end of the flushed bytes or
  // they would land behind the patch.
  at.QuadPart = flushed_;
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return result_ = LastError();
  return S_OK;
}

// The handle is closed even after an earlier failure, and the first error is the one kept. A
// second call changes nothing and returns the same result.
HRESULT QzOutFile::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return result_;
  Flush();
  if (!CloseHandle(file_) && SUCCEEDED(result_)) result_ = LastError();
  file_ = INVALID_HANDLE_VALUE;
  return result_;
}

std::vector<QzWriterMarker> QzWriter_ReadMarkers(IQzReadMeta* meta) {
  std::vector<QzWriterMarker> out;
  IStream* stream = nullptr;
  if (!meta || FAILED(meta->GetMarkerStream(&stream)) || !stream) return out;
  uint32_t count = 0;
  if (ReadListHeader(stream, &count)) {
    for (uint32_t i = 0; i < count; ++i) {
#pragma pack(push, 4)
      struct {
        uint32_t bytes;
        int64_t position, length;
        uint32_t region, nameBytes;
      } item;
#pragma pack(pop)
      // With 4-byte packing the 64-bit fields follow the first word directly, giving 28 bytes;
      // default alignment would give 32 and shift each field.
      static_assert(sizeof(item) == kMarkerItemBytes);
      // A short or malformed item ends the list, and the items read whole before it are kept.
      if (!ReadExactly(stream, &item, sizeof(item)) || item.bytes < kMarkerItemBytes) break;
      QzWriterMarker m{item.position, item.length, item.region != 0, {}};
      if (!SkipTo(stream, kMarkerItemBytes, item.bytes) || !ReadText(stream, item.nameBytes, &m.name)) break;
      out.push_back(std::move(m));
    }
  }
  stream->Release();
  return out;
}

std::vector<QzWriterCommand> QzWriter_ReadCommands(IQzReadMeta* meta) {
  std::vector<QzWriterCommand> out;
  IStream* stream = nullptr;
  if (!meta || FAILED(meta->GetCommandStream(&stream)) || !stream) return out;
  uint32_t count = 0;
  if (ReadListHeader(stream, &count)) {
    for (uint32_t i = 0; i < count; ++i) {
#pragma pack(push, 4)
      struct {
        uint32_t bytes;
        int64_t position, length;
        uint32_t commandBytes, parameterBytes;
      } item;
#pragma pack(pop)
      static_assert(sizeof(item) == kCommandItemBytes);
      if (!ReadExactly(stream, &item, sizeof(item)) || item.bytes < kCommandItemBytes) break;
      QzWriterCommand c{item.position, item.length, {}, {}};
      // Both texts follow the item, the command first, so they must be read in this order even
      // when one is empty.
      if (!SkipTo(stream, kCommandItemBytes, item.bytes) || !ReadText(stream, item.commandBytes, &c.command) ||
          !ReadText(stream, item.parameterBytes, &c.parameter))
        break;
      out.push_back(std::move(c));
    }
  }
  stream->Release();
  return out;
}

std::vector<QzWriterSummaryItem> QzWriter_ReadSummary(IQzReadMeta* meta) {
  std::vector<QzWriterSummaryItem> out;
  IStream* stream = nullptr;
  if (!meta || FAILED(meta->GetSummaryStream(&stream)) || !stream) return out;
  uint32_t count = 0;
  if (ReadListHeader(stream, &count)) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t item[3];
      if (!ReadExactly(stream, item, sizeof(item)) || item[0] < kSummaryItemBytes) break;
      QzWriterSummaryItem s{item[1], {}};
      if (!SkipTo(stream, kSummaryItemBytes, item[0]) || !ReadText(stream, item[2], &s.text)) break;
      out.push_back(std::move(s));
    }
  }
  stream->Release();
  return out;
}

HRESULT QzWriter_Replace(const std::wstring& from, const std::wstring& to) {
  // Allowing a copy lets the move work across volumes, where a rename cannot.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return S_OK;
  return LastError();
}

// Only a suffix is added, so "a.wav" gives "a.wav.rendering~" in the same folder.
std::wstring QzWriter_TemporaryPath(const std::wstring& path) { return path + kTemporarySuffix; }

HRESULT QzWriter_WriteProjectLink(IQzReadMeta* meta, const std::wstring& mediaPath) {
  CQzLinkProjectInfo info;
  HRESULT hr = QzWriter_ReadProjectLink(meta, &info);
  // S_FALSE leaves here too, before any file is created.
  if (hr != S_OK) return hr;
  const std::wstring target = mediaPath + kQzProjectLinkSuffix;
  const std::wstring temporary = QzWriter_TemporaryPath(target);
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  hr = ProjectLinkRiff_SaveInfo(file, &info);
  // The file was opened without sharing, so it has to be closed before it can be moved or deleted.
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = LastError();
  if (SUCCEEDED(hr)) hr = QzWriter_Replace(temporary, target);
  if (FAILED(hr)) DeleteFileW(temporary.c_str());
  return hr;
}

QzRenderFileBase::~QzRenderFileBase() { Close(); }

// Gives back the references taken by AddStream and SetMetaSupplier. The lists are emptied and the
// pointer nulled, so the destructor may call it again after an explicit call.
HRESULT QzRenderFileBase::Close() {
  for (IQzReadAudioStream* s : audio_) s->Release();
  for (IQzReadVideoRenderStream* s : video_) s->Release();
  audio_.clear();
  video_.clear();
  if (meta_) meta_->Release();
  meta_ = nullptr;
  return S_OK;
}

HRESULT QzRenderFileBase::SetOutputPath(const wchar_t* path) {
  if (!path || !*path) return E_INVALIDARG;
  path_ = path;
  finalPath_ = path;
  return S_OK;
}

HRESULT QzRenderFileBase::GetFinalFileName(wchar_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  lstrcpynW(buffer, finalPath_.c_str(), capacity);
  // The capacity includes the terminator: a name of 5 characters needs 6. A smaller buffer still
  // gets a cut, terminated name along with the error.
  return finalPath_.size() < size_t(capacity) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

// The kind is found by asking for the interfaces, video first, so an object offering both counts
// as video. `number` is checked for its range but not stored: streams are kept in the order they
// arrive. Video streams are limited to the template's count, audio streams just need the template
// to have sound.
HRESULT QzRenderFileBase::AddStream(int32_t number, IUnknown* stream) {
  if (!stream) return E_POINTER;
  if (number < 0 || number >= QZRENDER_MAX_STREAMS) return E_INVALIDARG;
  IQzReadVideoRenderStream* video = nullptr;
  if (SUCCEEDED(stream->QueryInterface(IID_IQzReadVideoRenderStream, reinterpret_cast<void**>(&video))) && video) {
    if (!template_.videoStreams || video_.size() >= template_.videoStreams) {
      video->Release();
      return E_INVALIDARG;
    }
    // The reference from QueryInterface passes to the list, so no AddRef is needed; Close releases
    // it.
    video_.push_back(video);
    return S_OK;
  }
  IQzReadAudioStream* audio = nullptr;
  if (SUCCEEDED(stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio))) && audio) {
    if (!template_.audioStreams) {
      audio->Release();
      return E_INVALIDARG;
    }
    audio_.push_back(audio);
    return S_OK;
  }
  return S_OK;  // a caption stream: our writers carry no captions
}

HRESULT QzRenderFileBase::SetMetaSupplier(IQzReadMeta* meta) {
  // Adding the new reference before dropping the old one keeps the object alive when the same
  // supplier is set twice.
  if (meta) meta->AddRef();
  if (meta_) meta_->Release();
  meta_ = meta;
  return S_OK;
}

HRESULT QzRenderFileBase::Render(IQzRenderProgress* progress) {
  if (path_.empty()) return E_UNEXPECTED;
  if (audio_.empty() && video_.empty()) return E_UNEXPECTED;
  // Such a writer gets the real path, and none of the steps below run for it: no temporary file,
  // no removal on failure, no link beside the output.
  if (CommitsItself()) return WriteFile(path_, progress);
  const std::wstring temporary = QzWriter_TemporaryPath(path_);
  HRESULT hr = WriteFile(temporary, progress);
  if (SUCCEEDED(hr)) hr = QzWriter_Replace(temporary, path_);
  if (FAILED(hr)) {
    DeleteFileW(temporary.c_str());
    return hr;
  }
  // A file that holds no link of its own gets it beside it (the media stands
  // without it); a link an older render left beside the file goes.
  const HRESULT side = linkInFile_ ? S_FALSE : QzWriter_WriteProjectLink(meta_, path_);
  // S_FALSE stands for both cases without a link beside the media: the file holds it, or the
  // supplier has none.
  if (side == S_FALSE) DeleteFileW((path_ + kQzProjectLinkSuffix).c_str());
  return S_OK;
}

HRESULT QzRenderFileBase::PrepareAudio(IQzReadAudioStream* stream, const WAVEFORMATEX& format, int64_t* frames) {
  _QZFILESTREAMFORMATINFOv2 record{};
  record.size = QZFILESTREAMFORMATINFO_SIZE;
  HRESULT hr = QzFio_SetStreamFormatInfo(&record, &format, nullptr, 0);
  if (SUCCEEDED(hr)) hr = stream->SetFormat(&record);
  // Asked after SetFormat, since a count of sample frames depends on the rate just agreed.
  if (SUCCEEDED(hr)) hr = stream->GetSampleCount(frames);
  return FAILED(hr) ? hr : S_OK;
}

// A stream may deliver less than asked, so reading goes on until the block is full. For 1000
// frames of 4 bytes, a read of 600 followed by 0 leaves bytes 2400 to 3999 to be zeroed.
HRESULT QzRenderFileBase::ReadAudio(IQzReadAudioStream* stream, int64_t position, void* buffer, int32_t frames,
                                    uint32_t blockAlign) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (frames > 0) {
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, out, uint32_t(frames) * blockAlign);
    int32_t read = 0;
    const HRESULT hr = stream->ReadSamples(position, token, frames, &read);
    if (FAILED(hr)) return hr;
    if (read <= 0) {
      std::memset(out, 0, size_t(frames) * blockAlign);  // past the stream's end: silence
      return S_OK;
    }
    // Held to what was asked for, so an overstated count cannot push `out` past the buffer.
    read = std::min(read, frames);
    out += size_t(read) * blockAlign;
    position += read;
    frames -= read;
  }
  return S_OK;
}

HRESULT QzRenderFileBase::PrepareVideo(IQzReadVideoRenderStream* stream, uint32_t bitCount, int64_t* frames,
                                       DWORD compression) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = template_.width;
  header.biHeight = template_.height;
  header.biPlanes = 1;
  header.biBitCount = WORD(bitCount);
  header.biCompression = compression;
  // Rows are padded to 4 bytes: a width of 5 at 24 bits takes 16 bytes a row, not 15.
  header.biSizeImage = compression == BI_RGB ? QzWriter_Stride(bitCount, template_.width) * uint32_t(template_.height)
                                             : QzYUV_FrameBytes(compression, template_.width, template_.height);
  _QZFILESTREAMFORMATINFOv2 record{};
  record.size = QZFILESTREAMFORMATINFO_SIZE;
  HRESULT hr = QzFio_SetStreamFormatInfo(&record, &header, &template_.videoExtension, 0);
  if (SUCCEEDED(hr)) hr = stream->SetFormat(&record);
  if (SUCCEEDED(hr)) hr = stream->GetFrameCount(frames);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT QzRenderFileBase::LockFrame(IQzReadVideoRenderStream* stream, int64_t frame, const uint8_t** pixels,
                                    int32_t* stride, void** handle) {
  _qzmemorytoken token{};
  QzFrameRecord record{};
  int32_t bytes = 0;
  *handle = nullptr;
  HRESULT hr = stream->LockFrame(frame, &token, handle, &record, &bytes);
  // Success codes other than S_OK bring no frame and become an error, so a caller can test with
  // SUCCEEDED.
  if (hr != S_OK) return FAILED(hr) ? hr : E_UNEXPECTED;
  *pixels = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(token.offset));
  *stride = int32_t(record.stride ? record.stride : QzWriter_Stride(record.header.biBitCount, record.header.biWidth));
  if (!*pixels || record.header.biWidth != template_.width ||
      std::abs(record.header.biHeight) != template_.height) {
    // The caller gets no handle on failure, so the frame must be unlocked here.
    stream->UnlockFrame(*handle);
    *handle = nullptr;
    return E_UNEXPECTED;
  }
  return S_OK;
}

HRESULT QzRenderFileBase::ReadFrameInto(IQzReadVideoRenderStream* stream, int64_t frame, uint8_t* pixels,
                                        uint32_t bytes, uint32_t stride) {
  _qzmemorytoken token{};
  QzMemoryToken_Init(&token, pixels, bytes);
  QzFrameRecord record{};
  int32_t written = 0;
  const HRESULT hr = stream->ReadFrame(frame, nullptr, token, &record, &written);
  // S_FALSE is kept for this one case, telling the caller to use LockFrame; a stream's own S_FALSE
  // turns into an error on the next line.
  if (hr == E_NOTIMPL) return S_FALSE;
  if (hr != S_OK) return FAILED(hr) ? hr : E_UNEXPECTED;
  if (uint32_t(written) != bytes || record.header.biWidth != template_.width ||
      std::abs(record.header.biHeight) != template_.height || (record.stride && uint32_t(record.stride) != stride))
    return E_UNEXPECTED;
  return S_OK;
}

// One block is reused throughout: 40000 frames go as 16384, 16384 and 7232, with 16384, 32768 and
// 40000 reported. `convert` works in place and is given bytes, not frames. A failure from Report,
// such as a cancel, stops the loop after the block has been written.
HRESULT QzRenderFileBase::PumpAudio(IQzReadAudioStream* stream, int64_t frames, uint32_t blockAlign, QzOutFile& out,
                                    IQzRenderProgress* progress, void (*convert)(uint8_t*, size_t, int), int word) {
  constexpr int32_t kBlockFrames = 16384;
  std::vector<uint8_t> block;
  try {
    block.resize(size_t(kBlockFrames) * blockAlign);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (int64_t at = 0; at < frames;) {
    const int32_t n = int32_t(std::min<int64_t>(kBlockFrames, frames - at));
    HRESULT hr = ReadAudio(stream, at, block.data(), n, blockAlign);
    if (SUCCEEDED(hr)) {
      if (convert) convert(block.data(), size_t(n) * blockAlign, word);
      hr = out.Write(block.data(), size_t(n) * blockAlign);
    }
    at += n;
    if (SUCCEEDED(hr)) hr = Report(progress, uint64_t(at));
    if (FAILED(hr)) return hr;
  }
  return out.Result();
}

HRESULT QzRenderFileBase::Report(IQzRenderProgress* progress, uint64_t position) {
  if (!progress) return S_OK;
  const HRESULT hr = progress->SetPosition(position);
  return FAILED(hr) ? hr : S_OK;
}

namespace {

// The size field leaves out the pad byte: a body of 5 bytes states 5 and takes up 6. Results are
// not checked here because a failure stays in `out`.
void WriteChunk(QzOutFile& out, uint32_t id, const std::vector<uint8_t>& body) {
  out.WriteFourCC(id);
  out.Write32(uint32_t(body.size()));
  out.Write(body.data(), body.size());
  if (body.size() & 1) out.Pad(1);
}

}  // namespace

QzStoredKeyframes QzWriter_ReadKeyframes(IQzReadMeta* meta) {
  QzStoredKeyframes out;
  IStream* stream = nullptr;
  if (!meta || FAILED(meta->GetKeyframeStream(&stream)) || !stream) return out;
  uint32_t count = 0;
  if (ReadListHeader(stream, &count)) {
    for (uint32_t i = 0; i < count; ++i) {
#pragma pack(push, 4)
      struct {
        uint32_t bytes;
        int64_t position;
        double frameRate;
      } item;
#pragma pack(pop)
      static_assert(sizeof(item) == kKeyframeItemBytes);
      if (!ReadExactly(stream, &item, sizeof(item)) || item.bytes < kKeyframeItemBytes) break;
      if (!SkipTo(stream, kKeyframeItemBytes, item.bytes)) break;
      // Each item carries a rate, but one is kept for the list: that of the last item read.
      out.frameRate = item.frameRate;
      out.positions.push_back(item.position);
    }
  }
  stream->Release();
  return out;
}

HRESULT QzWriter_ReadProjectLink(IQzReadMeta* meta, CQzLinkProjectInfo* info) {
  if (!meta || !info) return S_FALSE;
  IQzReadProjectLinkMeta* link = nullptr;
  if (FAILED(meta->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&link))) || !link)
    return S_FALSE;
  HRESULT hr = info->Init();
  if (SUCCEEDED(hr)) hr = ProjectLinkReadMeta_LoadInfo(link, info);
  link->Release();
  // A supplier that has the interface but no link counts as having none, not as a failure.
  return hr == QZ_E_NOTFOUND ? S_FALSE : hr;
}

// The return value speaks of the link alone. A failed write shows up in `out`, so the caller still
// has to check its result.
bool QzWriter_WriteListChunks(IQzReadMeta* meta, QzOutFile& out, bool markers) {
  if (markers) {
    std::vector<QzStoredMarker> stored;
    for (QzWriterMarker& m : QzWriter_ReadMarkers(meta))
      stored.push_back(QzStoredMarker{m.position, m.length, m.region, std::move(m.name)});
    if (!stored.empty()) WriteChunk(out, kQzMarkerChunk, QzMetaChunk_PackMarkers(stored));
  }
  std::vector<QzStoredCommand> commands;
  for (QzWriterCommand& c : QzWriter_ReadCommands(meta))
    commands.push_back(QzStoredCommand{c.position, c.length, std::move(c.command), std::move(c.parameter)});
  if (!commands.empty()) WriteChunk(out, kQzCommandChunk, QzMetaChunk_PackCommands(commands));
  const QzStoredKeyframes keyframes = QzWriter_ReadKeyframes(meta);
  if (!keyframes.positions.empty()) WriteChunk(out, kQzKeyframeChunk, QzMetaChunk_PackKeyframes(keyframes));
  CQzLinkProjectInfo link;
  if (QzWriter_ReadProjectLink(meta, &link) != S_OK) return false;
  const std::vector<uint8_t> packed = QzMetaChunk_PackProjectLink(&link);
  if (packed.empty()) return false;
  WriteChunk(out, kQzProjectLinkChunk, packed);
  return true;
}
