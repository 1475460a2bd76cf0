// Compressed audio and video read by the system's Media Foundation decoders:
// MP4 and MOV, Matroska and WebM, MP3, AAC, Ogg, FLAC, ASF, and the AVI and
// WAV files our own readers cannot decode (those readers come first).
#include <cstring>

#include "kernel/fileio/formats/builtinformats.h"
#include "kernel/fileio/formats/mediasniff.h"
#include "kernel/fileio/readers/decodedfile.h"
#include "kernel/fileio/systemdecoders/decodercheck.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"

namespace {

class MfSource final : public QzDecodedSource {
 public:
  HRESULT Open(const wchar_t* path) override {
    uint8_t head[kQzSniffBytes] = {};
    const uint32_t got = QzSniff_ReadHead(path, head, sizeof(head));
    name_ = QzSniff_ContainerName(head, got);
    // A file that stalls the decoders stalls a child, never this process.
    const HRESULT checked = QzDecoderCheck_Run(path);
    if (FAILED(checked)) return checked;
    return reader_.Open(path);
  }
  void Close() override { reader_.Close(); }
  int StreamCount() const override { return reader_.StreamCount(); }
  HRESULT GetStreamInfo(int stream, QzDecodedStreamInfo* info) const override {
    return reader_.GetStreamInfo(stream, info);
  }
  const wchar_t* FormatName() const override { return name_; }
  bool IsStill() const override { return false; }
  HRESULT ReadAudio(int stream, int64_t position, QzSampleLayout layout, void* buffer, int64_t frames,
                    int64_t* framesRead) override {
    return reader_.ReadAudio(stream, position, layout, buffer, frames, framesRead);
  }
  HRESULT ReadVideoFrame(int stream, int64_t frame, uint8_t* bgra, size_t bytes) override {
    return reader_.ReadVideoFrame(stream, frame, bgra, bytes);
  }
  HRESULT ReadVideoFrameRows(int stream, int64_t frame, uint8_t* top, ptrdiff_t pitch, size_t bytes) override {
    return reader_.ReadVideoFrame(stream, frame, top, bytes, pitch);
  }
  HRESULT ReadVideoFrameReduced(int stream, int64_t frame, int shift, uint8_t* top, ptrdiff_t pitch,
                                size_t bytes) override {
    return reader_.ReadVideoFrame(stream, frame, top, bytes, pitch, shift);
  }
  // The video cursor converts each decoded YUV picture to BGRA with an
  // opaque fourth byte.
  bool WritesOpaque() const override { return true; }
  HRESULT PrepareVideoFrame(int stream, int64_t frame, int64_t dueIn) override {
    return reader_.PrepareVideoPlace(stream, frame, dueIn);
  }

 private:
  QzMfSourceReader reader_;
  const wchar_t* name_ = L"";
};

HRESULT CreateMfSource(std::unique_ptr<QzDecodedSource>* source) {
  source->reset(new (std::nothrow) MfSource());
  return *source ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateMfReader(IQzReadFile** reader) { return QzDecodedFile::Create(CreateMfSource, reader); }

int32_t ProbeMf(const BYTE* head, uint32_t bytes, int64_t /*fileSize*/) { return QzSniff_CompressedMedia(head, bytes); }

HRESULT MfAccessible() { return QzMf_Startup(); }

}  // namespace

const QzFileFormat kQzMfFormat = {
    &CLSID_QzMfFileClass, L"Compressed audio and video",
    L".mp4;.m4v;.m4a;.mov;.3gp;.mkv;.webm;.mka;.mp3;.aac;.ogg;.oga;.opus;.flac;.wma;.wmv;.asf;.avi;.wav",
    ProbeMf, CreateMfReader, MfAccessible};
