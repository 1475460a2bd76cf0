// The files an MPEG-2 video stream is written into: the elementary stream as
// it is (.m2v), a program stream of 2,048-byte packs (.mpg, as a DVD holds
// it) or a transport stream of 188-byte packets (.m2t, as HDV holds it).
// Each picture is handed over whole with its time; the muxer cuts it into
// packets, stamps the packet in which a picture starts with its
// presentation time and writes the clock references. A program or transport
// stream may carry one sound stream beside the video, from the same start:
// linear PCM in a program stream (as a DVD holds it, private stream 1), MPEG-1
// Layer II frames in a transport stream (as HDV holds it).
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/fileio/writers/writerbase.h"

enum class QzMpegContainer { kElementary, kProgram, kTransport };

enum class QzMpegAudioCoding { kNone, kLpcm, kLayer2 };
struct QzMpegAudioTrack {
  QzMpegAudioCoding coding = QzMpegAudioCoding::kNone;
  int32_t sampleRate = 0;  // 48,000 (LPCM also 96,000)
  int channels = 0;        // 1 to 8 for LPCM, 1 or 2 for Layer II
  int32_t bitRate = 0;     // Layer II frames' rate; LPCM's follows from the above
  int32_t leadFrames = 0;  // sample frames the sound's stream starts before the pictures
  // Bits a second the stream takes.
  int64_t Rate() const { return coding == QzMpegAudioCoding::kLpcm ? int64_t(sampleRate) * channels * 16 : bitRate; }
};
// The sound a container carries: LPCM in a program stream, Layer II in a
// transport stream, none in an elementary stream.
QzMpegAudioCoding QzMpeg_AudioCodingFor(QzMpegContainer container);

// The container of an output path by its extension: .m2v (and .mpv)
// elementary, .m2t and .ts transport, anything else a program stream.
QzMpegContainer QzMpeg_ContainerForPath(const std::wstring& path);

class QzMpegMuxer {
 public:
  // `muxRate` in bits per second: at least the stream's rate (the clock
  // references advance by it).
  QzMpegMuxer(QzMpegContainer container, int64_t muxRate, QzOutFile* out,
              const QzMpegAudioTrack& audio = QzMpegAudioTrack());
  // One coded picture (or the end code) and the time it is shown, in
  // 90 kHz ticks from the start; negative for bytes that start no picture.
  HRESULT AddPicture(const std::vector<uint8_t>& coded, int64_t presentation);
  // Sound that follows what came before: LPCM as big-endian 16-bit sample
  // frames, Layer II as whole frames. E_UNEXPECTED without a sound track.
  HRESULT AddAudio(const uint8_t* coded, size_t bytes);
  // Writes what is left.
  HRESULT Finish();

  // Ticks of the 90 kHz clock a program's first picture is shown after its first byte.
  static constexpr int64_t kStartDelay = 45000;

 private:
  HRESULT WriteProgramPack(size_t payload);
  HRESULT WriteTransportPacket(size_t available);
  HRESULT WriteAudioPack(size_t available);
  HRESULT WriteAudioUnit(const uint8_t* frame, size_t bytes, int64_t presentation);
  // The pack header (and the system header in the first pack) at `pack`; its bytes.
  size_t PutPackHeader(uint8_t* pack);
  // Writes the tables when they are due, then counts one packet.
  HRESULT BeginTransportPacket();
  // 90 kHz ticks of the sound's first sample frame not yet written.
  int64_t AudioPresentation() const;
  size_t Waiting() const { return pending_.size() - head_; }
  HRESULT WriteTables();
  uint64_t ClockAt(int64_t bytes) const;  // 27 MHz

  QzMpegContainer container_;
  int64_t muxRate_;
  QzOutFile* out_;
  std::vector<uint8_t> pending_;  // bytes from head_ on wait to be written
  size_t head_ = 0;
  struct Start {
    size_t offset;  // from head_
    int64_t presentation;
  };
  std::vector<Start> starts_;
  int64_t packs_ = 0;
  uint8_t videoCounter_ = 0, tableCounter_ = 0, audioCounter_ = 0;
  QzMpegAudioTrack audio_;
  std::vector<uint8_t> audioPending_;  // LPCM sample frames not yet in a pack
  int64_t audioFramesWritten_ = 0;     // sample frames gone into packets
  int64_t packetsSinceTables_ = 0;
};
