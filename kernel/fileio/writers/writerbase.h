// What every writer shares: the IQzRenderFile bookkeeping (template, output
// path, streams, metadata supplier), the render to a temporary file beside
// the output that is moved over it only when whole, a buffered output file
// that reports a full disk as the system's error, and the readers of the
// metadata supplier's streams.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzmetachunks.h"
#include "kernel/fileio/qzrenderinterfaces.h"

// A file written front to back through a buffer, with patches of bytes
// written before. The first failure sticks and is reported by every later call.
class QzOutFile {
 public:
  QzOutFile() = default;
  ~QzOutFile();
  QzOutFile(const QzOutFile&) = delete;
  QzOutFile& operator=(const QzOutFile&) = delete;

  HRESULT Create(const std::wstring& path);
  HRESULT Write(const void* data, size_t bytes);
  HRESULT Write32(uint32_t value) { return Write(&value, 4); }
  HRESULT Write16(uint16_t value) { return Write(&value, 2); }
  HRESULT Write64(uint64_t value) { return Write(&value, 8); }
  HRESULT WriteFourCC(uint32_t code) { return Write32(code); }
  HRESULT Pad(size_t bytes);  // zero bytes
  int64_t Tell() const { return position_; }
  // Overwrites bytes written before (at `offset`), the position stays.
  HRESULT PatchAt(int64_t offset, const void* data, size_t bytes);
  HRESULT Patch32(int64_t offset, uint32_t value) { return PatchAt(offset, &value, 4); }
  HRESULT Patch64(int64_t offset, uint64_t value) { return PatchAt(offset, &value, 8); }
  HRESULT Close();
  HRESULT Result() const { return result_; }

 private:
  HRESULT Flush();
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::vector<uint8_t> buffer_;
  int64_t flushed_ = 0;   // bytes on disk
  int64_t position_ = 0;  // bytes written in all
  HRESULT result_ = S_OK;
};

// A marker or region of the supplier, in 100-ns units from the render start.
struct QzWriterMarker {
  int64_t position;
  int64_t length;
  bool region;
  std::wstring name;
};
// A command marker of the supplier.
struct QzWriterCommand {
  int64_t position;
  int64_t length;
  std::wstring command;
  std::wstring parameter;
};
struct QzWriterSummaryItem {
  DWORD key;
  std::wstring text;
};

// The supplier's lists; empty when it has none of a kind.
std::vector<QzWriterMarker> QzWriter_ReadMarkers(IQzReadMeta* meta);
std::vector<QzWriterCommand> QzWriter_ReadCommands(IQzReadMeta* meta);
std::vector<QzWriterSummaryItem> QzWriter_ReadSummary(IQzReadMeta* meta);
// The supplier's keyframe markers (empty without any).
QzStoredKeyframes QzWriter_ReadKeyframes(IQzReadMeta* meta);
// The supplier's project link into `info`: S_OK, S_FALSE when it has none.
HRESULT QzWriter_ReadProjectLink(IQzReadMeta* meta, CQzLinkProjectInfo* info);
// Our own chunks (kernel/fileio/qzmetachunks.h) of the supplier's markers
// (with `markers`), command markers, keyframe markers and project link;
// nothing for an empty list. True when the project link went in.
bool QzWriter_WriteListChunks(IQzReadMeta* meta, QzOutFile& out, bool markers);
// Writes the supplier's project link beside the media (`mediaPath` with
// kQzProjectLinkSuffix appended), through a temporary file; S_FALSE when it
// has none. Nothing stays behind on failure.
HRESULT QzWriter_WriteProjectLink(IQzReadMeta* meta, const std::wstring& mediaPath);
// Moves `from` over `to` (replacing it); the system's error on failure.
HRESULT QzWriter_Replace(const std::wstring& from, const std::wstring& to);
// The temporary name beside the output path that a writer renders to.
std::wstring QzWriter_TemporaryPath(const std::wstring& path);

// The base of the writers: gathers what IQzRenderFile is given and renders
// through WriteFile into the temporary path.
class QzRenderFileBase : public QzComObject<IQzRenderFile, IID_IQzRenderFile> {
 public:
  explicit QzRenderFileBase(const QZTEMPLATE& format) : template_(format) {}

  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE SetOutputPath(const wchar_t* path) override;
  HRESULT STDMETHODCALLTYPE GetFinalFileName(wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE AddStream(int32_t number, IUnknown* stream) override;
  HRESULT STDMETHODCALLTYPE SetMetaSupplier(IQzReadMeta* meta) override;
  HRESULT STDMETHODCALLTYPE Render(IQzRenderProgress* progress) override;

 protected:
  ~QzRenderFileBase() override;
  // Writes the whole file at `path`; the base removes it on failure and
  // moves it over the output path on success.
  virtual HRESULT WriteFile(const std::wstring& path, IQzRenderProgress* progress) = 0;
  // Writers of several files (image sequences) do their own commit.
  virtual bool CommitsItself() const { return false; }

  // The audio stream set to deliver the template's format, and its sample frames.
  HRESULT PrepareAudio(IQzReadAudioStream* stream, const WAVEFORMATEX& format, int64_t* frames);
  // Reads `frames` sample frames from `position` on; fewer at the end are filled with silence.
  HRESULT ReadAudio(IQzReadAudioStream* stream, int64_t position, void* buffer, int32_t frames, uint32_t blockAlign);
  // The video stream set to deliver bottom-up BI_RGB pixels of `bitCount`
  // bits at the template's size, and its frame count.
  HRESULT PrepareVideo(IQzReadVideoRenderStream* stream, uint32_t bitCount, int64_t* frames,
                       DWORD compression = BI_RGB);
  // The frame's pixels (bottom-up rows of the negotiated stride), lent until UnlockFrame.
  HRESULT LockFrame(IQzReadVideoRenderStream* stream, int64_t frame, const uint8_t** pixels, int32_t* stride,
                    void** handle);
  // The frame's pixels read into `pixels` (`bytes` of bottom-up rows of
  // `stride`) without a copy of the stream's own where the stream reads so;
  // S_FALSE where it lends its frames only (LockFrame).
  HRESULT ReadFrameInto(IQzReadVideoRenderStream* stream, int64_t frame, uint8_t* pixels, uint32_t bytes,
                        uint32_t stride);
  // Streams `frames` sample frames of the stream into `out` block by block,
  // reporting the frames done; `convert` (or null) rewrites each block first.
  HRESULT PumpAudio(IQzReadAudioStream* stream, int64_t frames, uint32_t blockAlign, QzOutFile& out,
                    IQzRenderProgress* progress, void (*convert)(uint8_t* block, size_t bytes, int word), int word);
  // Reports the position; QZ_E_CANCELLED when the writer is to stop.
  static HRESULT Report(IQzRenderProgress* progress, uint64_t position);

  QZTEMPLATE template_;
  std::wstring path_;
  std::wstring finalPath_;
  std::vector<IQzReadAudioStream*> audio_;
  std::vector<IQzReadVideoRenderStream*> video_;
  IQzReadMeta* meta_ = nullptr;
  bool linkInFile_ = false;  // the file holds the project link: none is written beside it
};

// The size of one bottom-up BI_RGB frame.
inline uint32_t QzWriter_Stride(uint32_t bitCount, int32_t width) { return ((bitCount * uint32_t(width) + 31) / 32) * 4; }
