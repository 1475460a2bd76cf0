// The files an MPEG-2 video stream is written into: the elementary stream as
// it is (.m2v), a program stream of 2,048-byte packs (.mpg, as a DVD holds
// it) or a transport stream of 188-byte packets (.m2t, as HDV holds it).
// Each picture is handed over whole with its time; the muxer cuts it into
// packets, stamps the packet in which a picture starts with its
// presentation time and writes the clock references.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/fileio/writers/writerbase.h"

enum class QzMpegContainer { kElementary, kProgram, kTransport };

// The container of an output path by its extension: .m2v (and .mpv)
// elementary, .m2t and .ts transport, anything else a program stream.
QzMpegContainer QzMpeg_ContainerForPath(const std::wstring& path);

class QzMpegMuxer {
 public:
  // `muxRate` in bits per second: at least the stream's rate (the clock
  // references advance by it).
  QzMpegMuxer(QzMpegContainer container, int64_t muxRate, QzOutFile* out);
  // One coded picture (or the end code) and the time it is shown, in
  // 90 kHz ticks from the start; negative for bytes that start no picture.
  HRESULT AddPicture(const std::vector<uint8_t>& coded, int64_t presentation);
  // Writes what is left.
  HRESULT Finish();

  // Ticks of the 90 kHz clock a program's first picture is shown after its first byte.
  static constexpr int64_t kStartDelay = 45000;

 private:
  HRESULT WriteProgramPack(size_t payload);
  HRESULT WriteTransportPacket(size_t available);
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
  uint8_t videoCounter_ = 0, tableCounter_ = 0;
  int64_t packetsSinceTables_ = 0;
};
