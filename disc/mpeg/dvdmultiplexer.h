// The DVD multiplexer of a rendered video: coded pictures and LPCM sound
// into a DVD-Video program stream (a video object). Packs of 2,048 bytes at
// the DVD's mux rate (10.08 Mbit/s), a unit (VOBU) at each group of
// pictures with a navigation pack at its head, the video held to its
// 232 KiB decoder buffer and the sound to its 4 KiB one: a pack goes when
// its stream's buffer has room at the pack's clock reference, the earlier
// stream first, and the clock skips ahead while no buffer has room. The
// navigation packs are written first with empty fields and rewritten in
// place at the end, when every unit's sectors and times are known: their
// addresses, times, reference picture ends, audio sync and the search
// pointers up to 120 seconds either way. One cell, one video object, no
// angles and no sub-pictures: a stand-in, for the DVD renders, of the
// general multiplexer of a title set (cells, camera angles, sub-pictures
// and AC-3 sound, with the DVD image builder), which replaces it when the
// DVD burn is built.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "disc/mpeg/writestreambuffer.h"
#include "kernel/fileio/dvdmuxservice.h"

constexpr uint32_t kDvdPackBytes = 2048;
constexpr uint32_t kDvdMuxRateUnits = 25200;  // x 50 bytes a second
constexpr uint32_t kDvdVideoBufferBytes = 237568, kDvdAudioBufferBytes = 4096;
constexpr int64_t kDvdClock = 27000000;        // ticks a second
constexpr int64_t kDvdVideoStart = 13500000;   // the first picture is shown 0.5 s after the first pack
constexpr int kDvdSearchEntries = 42;
constexpr uint32_t kDvdNoUnit = 0x3FFFFFFF, kDvdNoVideoUnit = 0xBFFFFFFF, kDvdUnitHasVideo = 0x80000000;

// The 14-byte pack header at a clock reference (27 MHz ticks) with the DVD's mux rate.
void DvdMux_PutPackHeader(uint8_t* pack, int64_t scr);
// The cell elapsed time of navigation packs: BCD hours, minutes, seconds
// and frames with the rate bits (NTSC 11, PAL 01).
uint32_t DvdMux_ElapsedTime(int64_t ticks, bool ntsc);

// What the multiplexer learnt of one unit.
struct DvdVobu {
  uint32_t sector = 0, lastSector = 0;
  int64_t scr = 0;
  int64_t start = 0, end = 0;        // presentation ticks of its first picture and of the next unit's
  uint32_t referenceEnds[3] = {};    // sectors (from the unit's) of the packs ending its first three pictures
  int64_t audioSector = -1;          // the last sound pack that starts at or before the unit's start
  bool audioResolved = false;
  bool sequenceEnd = false;
};

class CQzDvdMultiplexer final : public IQzDvdMultiplexer {
 public:
  CQzDvdMultiplexer(const QzDvdMuxSettings& settings, IQzDvdMuxSink* sink);
  HRESULT AddVideo(const uint8_t* coded, size_t bytes, bool picture, bool groupStart) override;
  HRESULT AddAudio(const uint8_t* lpcm, size_t bytes) override;
  HRESULT Finish() override;
  void Destroy() override { delete this; }

  const std::vector<DvdVobu>& Units() const { return vobus_; }
  // Pictures whose last byte came in after their decoding time.
  int64_t LatePictures() const { return late_; }
  // The search entries of unit `q` (entry 0 the next unit with video ... 41 the previous with video).
  void SearchEntries(size_t q, uint32_t* entries) const;

 private:
  struct Picture {
    size_t offset;  // in group_
    int64_t time;   // decoding and presentation ticks (intra pictures: no reordering)
  };
  struct Held {
    int64_t removal;
    size_t bytes;
  };
  struct BufferModel {
    std::deque<Held> held;
    size_t fullness = 0, capacity = 0;
    void Drain(int64_t scr);
    bool Room(size_t bytes) const { return fullness + bytes <= capacity; }
    HRESULT Add(int64_t removal, size_t bytes);
  };

  HRESULT WriteGroup(bool last);
  HRESULT WriteNavPack(size_t unit, bool placeholder);
  HRESULT WriteVideoPack();
  HRESULT WriteAudioPack(bool last);
  HRESULT Emit(const uint8_t* pack);
  // Bytes of sound the next pack carries: whole frames of 1/600 s, any
  // sample frames at the end.
  size_t AudioPayload(bool last) const;
  int64_t Clock() const { return scrBase_ + bytesSinceBase_ * kDvdClock / (int64_t(kDvdMuxRateUnits) * 50); }
  void SetClock(int64_t scr) {
    scrBase_ = scr;
    bytesSinceBase_ = 0;
  }
  // The time picture `n` is shown (and decoded): with pulldown, after the
  // fields the pictures before it showed, three and two in turn.
  int64_t PictureTime(int64_t n) const;
  int64_t AudioTime(int64_t frames) const { return kDvdVideoStart + frames * kDvdClock / settings_.sampleRate; }
  size_t AudioUnitBytes() const { return size_t(kLpcmUnitFrames) * size_t(settings_.channels) * 2; }
  bool AudioWaiting(bool last) const {
    const size_t waiting = audio_.size() - audioHead_;
    return settings_.sampleRate > 0 && (waiting >= AudioUnitBytes() || (last && waiting >= frameBytes_));
  }

  static constexpr int kLpcmUnitFrames = 80;  // 1/600 s at 48 kHz

  QzDvdMuxSettings settings_;
  IQzDvdMuxSink* sink_;
  bool ntsc_;
  bool pulldown_;  // film at the NTSC rate
  int64_t framePeriod_;
  size_t frameBytes_;
  HRESULT failed_ = S_OK;
  // The group being gathered (its pictures and the bytes after the last), and the one before it.
  std::vector<uint8_t> group_;
  std::vector<Picture> pictures_;
  size_t sent_ = 0;                // of group_, into packs
  int64_t pictureCount_ = 0;
  int64_t firstPictureTime_ = -1;  // of the group being written
  std::vector<uint8_t> audio_;     // sample frames not yet in a pack
  size_t audioHead_ = 0;
  int64_t audioFramesSent_ = 0;
  int64_t scrBase_ = 0, bytesSinceBase_ = 0;
  uint32_t sector_ = 0;
  bool videoExtension_ = true, audioExtension_ = true;
  BufferModel videoBuffer_, audioBuffer_;
  std::vector<DvdVobu> vobus_;
  int64_t late_ = 0;
  int64_t videoEnd_ = 0;           // presentation end of the last picture
  size_t nextPicture_ = 0;         // the picture of group_[sent_]
  int64_t lastAudioSector_ = -1, lastAudioTime_ = 0;
  uint8_t navPack_[kDvdPackBytes];
  std::unique_ptr<CQzMpegWriteStreamBuffer> navWriter_;
};

// The service start-up installs.
IQzDvdMuxService* DiscMpeg_DvdMuxService();
