// The file reader over a system decoder (QzDecodedSource): an IQzReadFile with
// its IQzReadMeta face. Audio is offered in its native (compressed) format and
// delivered as 16-bit PCM or 32-bit float at the native rate and channels;
// video is delivered as bottom-up BI_RGB rows of 32 or 24 bits.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/readers/decodedsource.h"
#include "kernel/fileio/readers/readfilebase.h"

class QzDecodedStreamBase;

// More streams than this are taken for a damaged file.
constexpr int kQzMaxDecodedStreams = 64;

class QzDecodedFile final : public QzReadFileBase {
 public:
  // A closed reader whose sources come from `factory`; one reference.
  static HRESULT Create(QzDecodedSourceFactory factory, IQzReadFile** reader);

  // IQzReadFile beside what the base answers
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) override;
  HRESULT STDMETHODCALLTYPE GetFileInfo(void* buffer, int32_t bytes, int32_t id) override;
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void* buffer, int32_t bytes, int32_t stream, int32_t id) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Open(DWORD flags, DWORD word) override;
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD reserved,
                                       const _QZFILESTREAMFORMATINFOv2* requested) override;
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t stream, DWORD reserved,
                                                  _QZFILESTREAMFORMATINFOv2* proposal) override;
  // IQzReadMeta: the base's answers; decoded media carry no metadata of their own.

  // The stream's description; null while closed or out of range.
  const QzDecodedStreamInfo* Info(int32_t index) const;
  bool HasStream(int32_t index) const { return Info(index) != nullptr; }
  QzDecodedSource* Source() const { return source_.get(); }
  bool IsStill() const { return source_ && source_->IsStill(); }
  void Forget(QzDecodedStreamBase* stream);
  // The native format record of a stream (audio: the coded format; video: the delivered one).
  void FillNativeFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const;
  // The delivered format record of a stream: audio in the layout, video at 32 or 24 bits.
  void FillDeliveredFormat(int32_t index, QzSampleLayout layout, int bitCount, _QZFILESTREAMFORMATINFOv2* record) const;
  int64_t StreamLength(int32_t index) const override;
  double FrameRate(int32_t index) const;

 private:
  explicit QzDecodedFile(QzDecodedSourceFactory factory);
  ~QzDecodedFile() override;
  bool IsOpenLocked() const override { return source_ != nullptr; }
  int32_t StreamCountLocked() const override { return static_cast<int32_t>(infos_.size()); }
  int32_t StreamTypeLocked(int32_t index) const override;
  std::wstring FormatNameLocked() const override;
  void FillReportedFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const override {
    FillNativeFormat(index, record);
  }
  // The delivered layout an audio request asks for; false for one the stream cannot deliver.
  bool LayoutFor(int32_t index, const _QZFILESTREAMFORMATINFOv2* request, QzSampleLayout* layout) const;

  QzDecodedSourceFactory factory_;
  std::unique_ptr<QzDecodedSource> source_;  // null while closed
  std::vector<QzDecodedStreamInfo> infos_;
  // Stream objects, not counted (each counts the file): one per stream and delivered layout.
  struct Slot {
    int32_t index;
    QzSampleLayout layout;
    QzDecodedStreamBase* stream;
  };
  std::vector<Slot> slots_;
};

// The stream objects of QzDecodedFile. Each holds a reference to its file.
class QzDecodedStreamBase {
 public:
  virtual ~QzDecodedStreamBase() = default;
  virtual IQzReadStream* Face() = 0;

 protected:
  QzDecodedStreamBase(QzDecodedFile* file, int32_t index) : file_(file), index_(index) { file_->AddRef(); }
  QzDecodedFile* file_;
  int32_t index_;
};

HRESULT QzDecodedAudio_Create(QzDecodedFile* file, int32_t index, QzSampleLayout layout, QzDecodedStreamBase** out);
HRESULT QzDecodedVideo_Create(QzDecodedFile* file, int32_t index, QzDecodedStreamBase** out);

// Bits per pixel a frame request asks for (32 without one); 0 for a request the
// decoded video cannot deliver.
int QzDecodedVideo_BitCountFor(const QzFrameRequest* request);
