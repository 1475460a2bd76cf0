/*
 * Gathers coded pictures and sound in memory and hands a sink finished 2,048-byte packs. AddVideo
 * and AddAudio store bytes; a group's packs go out when the next group's first picture arrives or
 * at Finish, so its sound has to be added before then to lie beside it. WriteGroup loops: drain
 * both buffer models, pick a stream, write one pack; Emit then advances the sector count and clock
 * that the next pack reads. Finish comes last, because the navigation packs are filled in from the
 * complete list of units. A sink or memory failure is kept in failed_ and returned by later calls.
 */
#include "disc/mpeg/dvdmultiplexer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "disc/mpeg/navigationpackets.h"
#include "disc/mpeg/writestreambuffer.h"

namespace {

// These sizes have to add up to a whole pack: a video pack without optional fields is 14 + 9 +
// 2,025 bytes of payload = 2,048.
constexpr size_t kPackHeaderBytes = 14;
constexpr size_t kPesHeaderBytes = 9, kPtsBytes = 5, kExtensionBytes = 3;
constexpr size_t kLpcmHeaderBytes = 7;
constexpr size_t kPaddingHeaderBytes = 6;
constexpr uint8_t kVideoStream = 0xE0, kPrivateStream1 = 0xBD, kPaddingStream = 0xBE;
constexpr uint8_t kLpcmSubstream = 0xA0;
constexpr uint8_t kPesFlags = 0x80;           // MPEG-2 syntax, nothing else set
constexpr uint8_t kPtsFlag = 0x80, kExtensionFlag = 0x01;
constexpr uint8_t kExtensionOnlyBuffer = 0x1E;  // P-STD buffer fields only
// Two marker bits 01, one scale bit, then 13 bits of size: 0x60E8 is 01, 1 and 0x0E8 = 232. The
// product, 237,568 bytes, equals kDvdVideoBufferBytes, which the buffer model enforces.
constexpr uint8_t kVideoBuffer[2] = {0x60, 0xE8};   // scale 1, 232 x 1,024 bytes
constexpr uint8_t kPrivateBuffer[2] = {0x60, 0x3A};  // scale 1, 58 x 1,024 bytes
constexpr uint16_t kLpcmFirstUnitPointer = 4;  // the first frame starts the payload
constexpr uint8_t kLpcmDynamicRangeOff = 0x80;
constexpr int kLpcmRate96k = 96000;
constexpr int64_t kPtsTicks = 300;  // 27 MHz ticks a 90 kHz tick
constexpr int64_t kHalfSecond = 13500000;
constexpr int64_t kMaxLead = kDvdClock;  // no pack goes more than a second before its time
constexpr int64_t kNtscSecond = 27027000;
constexpr int64_t kNtscFieldTicks = 450450;  // 1,001/60,000 s
constexpr double kFilmRateTolerance = 0.01;

// The system header of every navigation pack: rate bound 25,200, one audio
// and one video stream, the buffers of all video (232 KiB), all audio
// (4 KiB), private stream 1 (58 KiB) and private stream 2 (2 KiB).
constexpr uint8_t kSystemHeader[24] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0x7F,
                                       0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
constexpr uint8_t kPciHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
constexpr uint8_t kDsiHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
// The two packets fill the pack exactly. The system header ends at 14 + 24 = 38, where the PCI
// packet starts; its length 0x3D4 = 980 gives 38 + 6 + 980 = 1,024, and the DSI packet's 0x3FA =
// 1,018 gives 1,024 + 6 + 1,018 = 2,048.
constexpr size_t kPciAt = 45, kDsiHeaderAt = 1024, kDsiAt = 1031;

// The forward search entries and their half seconds; the backward entries
// 22 to 40 take the same half seconds in the other order.
// The far ones (flagged) mark a unit with video passed on the way.
constexpr struct {
  // The rows must stay in rising order of time: SearchEntries takes the row before as the previous
  // search time, and the row's index gives the backward entry.
  int entry, halfSeconds;
  bool flagged;
} kForward[] = {{19, 1, false},  {18, 2, false},  {17, 3, false},  {16, 4, false}, {15, 5, false},
                {14, 6, false},  {13, 7, false},  {12, 8, false},  {11, 9, false}, {10, 10, false},
                {9, 11, false},  {8, 12, false},  {7, 13, false},  {6, 14, false}, {5, 15, false},
                {4, 20, true},   {3, 60, true},   {2, 120, true},  {1, 240, true}};
constexpr uint32_t kDvdUnitPassedVideo = 0x40000000;
// Equals the span of the farthest search entry, so the two have to change together.
constexpr int64_t kHistorySpan = 240 * kHalfSecond;  // two minutes
constexpr int kNextEntry = 20, kNextVideoEntry = 0, kPreviousEntry = 21, kPreviousVideoEntry = 41;
// A backward entry is 41 minus its forward twin: 19 pairs with 22 (half a second) and 1 with 40
// (two minutes).
constexpr int kFirstBackwardEntry = 22;

// Writes the 33-bit 90 kHz stamp in groups of 3, 15 and 15 bits, each closed by a marker bit;
// larger times wrap. The first picture's 13,500,000 ticks become 45,000 and the bytes 21 00 03 5F
// 91.
void PutPts(uint8_t* p, int64_t ticks) {
  const uint64_t v = uint64_t(ticks / kPtsTicks) & 0x1FFFFFFFFull;
  p[0] = uint8_t(0x20 | (v >> 29 & 0x0E) | 1);
  p[1] = uint8_t(v >> 22);
  p[2] = uint8_t((v >> 14 & 0xFE) | 1);
  p[3] = uint8_t(v >> 7);
  p[4] = uint8_t((v << 1 & 0xFE) | 1);
}

// `bytes` counts the header too and must be at least 6, or the length wraps round. The callers
// turn a rest of 1 to 5 bytes into header stuffing first.
size_t PutPadding(uint8_t* p, size_t bytes) {
  const size_t length = bytes - kPaddingHeaderBytes;
  p[0] = 0x00, p[1] = 0x00, p[2] = 0x01, p[3] = kPaddingStream;
  p[4] = uint8_t(length >> 8), p[5] = uint8_t(length);
  std::fill(p + kPaddingHeaderBytes, p + bytes, 0xFF);
  return bytes;
}

// Keeps the two lowest decimal digits, one in each nibble: 37 becomes 0x37. Larger values lose
// their hundreds.
uint32_t Bcd(int64_t v) { return uint32_t(v / 10 % 10 << 4 | v % 10); }

// Holds no state, so the one static instance below can serve all callers; only the multiplexers it
// creates carry data.
struct DvdMuxService final : IQzDvdMuxService {
  HRESULT CreateMultiplexer(const QzDvdMuxSettings& settings, IQzDvdMuxSink* sink, IQzDvdMultiplexer** mux) override {
    if (!mux || !sink) return E_POINTER;
    *mux = nullptr;
    // PAL, NTSC, and NTSC's film rates (shown at the NTSC rate through 3:2 pulldown).
    bool known = false;
    // The tolerance separates the close rates: 24 and 23.976 lie 0.024 apart, and 30.0 is refused
    // because it lies 0.03 from 29.97.
    for (double rate : {25.0, 30000.0 / 1001.0, 24.0, 24000.0 / 1001.0})
      known = known || std::fabs(settings.frameRate - rate) < 0.01;
    if (!known) return E_INVALIDARG;
    // A rate of 0 means no sound, and the channel count is then not looked at. A negative rate is
    // refused here.
    if (settings.sampleRate != 0 &&
        (settings.channels < 1 || settings.channels > 8 || (settings.sampleRate != 48000 && settings.sampleRate != kLpcmRate96k)))
      return E_INVALIDARG;
    *mux = new (std::nothrow) CQzDvdMultiplexer(settings, sink);
    // The caller owns the result and ends it with Destroy. On every failure after the pointer
    // check *mux is null.
    return *mux ? S_OK : E_OUTOFMEMORY;
  }
};
DvdMuxService g_dvdMuxService;

}  // namespace

IQzDvdMuxService* DiscMpeg_DvdMuxService() { return &g_dvdMuxService; }

// The clock reference is a 33-bit count of 90 kHz ticks plus a 9-bit remainder of 0 to 299, with
// marker bits set between the pieces. `scr` must not be negative. The rate 25,200 comes out as the
// bytes 01 89 C3.
void DvdMux_PutPackHeader(uint8_t* pack, int64_t scr) {
  const uint64_t base = uint64_t(scr / kPtsTicks), extension = uint64_t(scr % kPtsTicks);
  pack[0] = 0x00, pack[1] = 0x00, pack[2] = 0x01, pack[3] = 0xBA;
  pack[4] = uint8_t(0x44 | (base >> 27 & 0x38) | (base >> 28 & 0x03));
  pack[5] = uint8_t(base >> 20);
  pack[6] = uint8_t((base >> 12 & 0xF8) | 0x04 | (base >> 13 & 0x03));
  pack[7] = uint8_t(base >> 5);
  pack[8] = uint8_t((base << 3 & 0xF8) | 0x04 | (extension >> 7 & 0x03));
  pack[9] = uint8_t((extension << 1 & 0xFE) | 1);
  pack[10] = uint8_t(kDvdMuxRateUnits >> 14);
  pack[11] = uint8_t(kDvdMuxRateUnits >> 6);
  pack[12] = uint8_t((kDvdMuxRateUnits << 2 & 0xFC) | 0x03);
  pack[13] = 0xF8;  // no stuffing
}

// An NTSC second here is 30 whole frames, 30 x 900,900 = 27,027,000 ticks, so the count runs 00 to
// 29 without dropped numbers and slowly falls behind real time. In PAL, 40,500,000 ticks are 1
// second and 12.5 frames, cut to 12: 0x00000152, where 0x52 is the rate bits 0x40 with BCD 12.
uint32_t DvdMux_ElapsedTime(int64_t ticks, bool ntsc) {
  if (ticks < 0) ticks = 0;
  const int64_t second = ntsc ? kNtscSecond : kDvdClock;
  const int64_t seconds = ticks / second, rest = ticks % second;
  const int64_t frames = rest * (ntsc ? 30 : 25) / second;
  const uint32_t rateBits = ntsc ? 0xC0 : 0x40;
  return Bcd(seconds / 3600 % 100) << 24 | Bcd(seconds / 60 % 60) << 16 | Bcd(seconds % 60) << 8 |
         (rateBits | (Bcd(frames) & 0x3F));
}

// Looks only at the front, so entries have to be added in rising order of removal. One whose
// removal equals `scr` is already gone.
void CQzDvdMultiplexer::BufferModel::Drain(int64_t scr) {
  while (!held.empty() && held.front().removal <= scr) {
    fullness -= held.front().bytes;
    held.pop_front();
  }
}

// Pieces with the same removal time join the last entry, so a picture spread over many packs
// leaves the buffer in one step. Capacity is not checked here; WriteGroup asks Room first. The
// fullness changes only once the entry is stored, which keeps the two in step when memory runs
// out.
HRESULT CQzDvdMultiplexer::BufferModel::Add(int64_t removal, size_t bytes) {
  try {
    if (!held.empty() && held.back().removal == removal) held.back().bytes += bytes;
    else held.push_back({removal, bytes});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  fullness += bytes;
  return S_OK;
}

// Keeps the sink as a plain pointer, so it must stay valid until Finish has returned.
CQzDvdMultiplexer::CQzDvdMultiplexer(const QzDvdMuxSettings& settings, IQzDvdMuxSink* sink)
    : settings_(settings), sink_(sink) {
  // Every accepted rate but 25 counts as NTSC, 24.0 included, because film is shown at the NTSC
  // field rate.
  ntsc_ = std::fabs(settings.frameRate - 25.0) >= 0.01;
  pulldown_ = std::fabs(settings.frameRate - 24.0) < kFilmRateTolerance ||
              std::fabs(settings.frameRate - 24000.0 / 1001.0) < kFilmRateTolerance;
  // Used only without pulldown: 1,080,000 ticks at 25 pictures a second, 900,900 at 29.97.
  framePeriod_ = int64_t(std::llround(double(kDvdClock) / settings.frameRate));
  // Two bytes a sample. At least one channel is assumed, so that AudioPayload's division by this
  // stays valid without sound.
  frameBytes_ = size_t(std::max(settings.channels, 1)) * 2;
  if (settings_.sampleRate <= 0) settings_.sampleRate = 0, settings_.channels = 0;
  videoBuffer_.capacity = kDvdVideoBufferBytes;
  audioBuffer_.capacity = kDvdAudioBufferBytes;
}

// The field counts for pictures 0 to 4 are 0, 3, 5, 8 and 10. Picture 1 starts 3 x 450,450 =
// 1,351,350 ticks in, which is 4,504.5 stamp ticks and becomes 1,351,200. Each time is computed
// from `n` alone, so the rounding never adds up.
int64_t CQzDvdMultiplexer::PictureTime(int64_t n) const {
  if (!pulldown_) return kDvdVideoStart + n * framePeriod_;
  // Five fields every two pictures; the odd ones start after a third field.
  // Time stamps count 90 kHz ticks: an odd field's start is taken down to one.
  return kDvdVideoStart + (5 * n + n % 2) / 2 * kNtscFieldTicks / kPtsTicks * kPtsTicks;
}

HRESULT CQzDvdMultiplexer::AddVideo(const uint8_t* coded, size_t bytes, bool picture, bool groupStart) {
  if (FAILED(failed_)) return failed_;
  HRESULT hr = S_OK;
  // The old group is written before the new picture is counted or stored; WriteGroup relies on
  // this to read the next unit's start from pictureCount_. `groupStart` has no effect without
  // `picture`.
  if (picture && groupStart && !pictures_.empty()) hr = WriteGroup(false);
  if (FAILED(hr)) return failed_ = hr;
  try {
    if (picture) {
      const int64_t time = PictureTime(pictureCount_);
      // The offset is the group's size before this picture's bytes are appended, so the push has
      // to precede the insert. Bytes passed without `picture` simply extend whatever is already
      // gathered.
      pictures_.push_back({group_.size(), time});
      ++pictureCount_;
      videoEnd_ = PictureTime(pictureCount_);
    }
    group_.insert(group_.end(), coded, coded + bytes);
  } catch (const std::bad_alloc&) {
    return failed_ = E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CQzDvdMultiplexer::AddAudio(const uint8_t* lpcm, size_t bytes) {
  if (FAILED(failed_)) return failed_;
  // Not kept in failed_: video can go on after a caller wrongly offers sound.
  if (settings_.sampleRate == 0) return E_UNEXPECTED;
  try {
    // Sent bytes are removed only once they make up half of the vector, so the cost of moving the
    // rest stays in proportion to the sound added.
    if (audioHead_ > 0 && audioHead_ >= audio_.size() / 2) {
      audio_.erase(audio_.begin(), audio_.begin() + ptrdiff_t(audioHead_));
      audioHead_ = 0;
    }
    audio_.insert(audio_.end(), lpcm, lpcm + bytes);
  } catch (const std::bad_alloc&) {
    return failed_ = E_OUTOFMEMORY;
  }
  return S_OK;
}

// The sector and clock move only after the sink took the pack. Code that records where a pack lies
// must therefore read sector_ before calling this.
HRESULT CQzDvdMultiplexer::Emit(const uint8_t* pack) {
  const HRESULT hr = sink_->Append(pack, kDvdPackBytes);
  if (FAILED(hr)) return hr;
  ++sector_;
  bytesSinceBase_ += kDvdPackBytes;
  return S_OK;
}

// One unit: its navigation pack, then its pictures' packs with the sound
// that is due beside them; the last unit also carries the sound after the
// last picture.
HRESULT CQzDvdMultiplexer::WriteGroup(bool last) {
  if (pictures_.empty() && !last) return S_OK;
  HRESULT hr = S_OK;
  if (!pictures_.empty()) {
    DvdVobu unit;
    unit.sector = sector_;
    unit.scr = Clock();
    unit.start = pictures_.front().time;
    // pictureCount_ is here the number of the picture about to be added, so a unit ends exactly
    // where the next one starts. The last unit has no successor and uses videoEnd_.
    unit.end = last ? videoEnd_ : PictureTime(pictureCount_);
    unit.sequenceEnd = last;
    try {
      vobus_.push_back(unit);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // The sound pack before the unit's start, if one went (a later one may replace it).
    if (lastAudioSector_ >= 0 && lastAudioTime_ <= unit.start) vobus_.back().audioSector = lastAudioSector_;
    hr = WriteNavPack(vobus_.size() - 1, true);
  }
  sent_ = 0;
  nextPicture_ = 0;
  // An ordinary group ends with its last video byte, and sound still waiting moves on to the next
  // group. The last one goes on until less than one sample frame is left.
  while (SUCCEEDED(hr) && (sent_ < group_.size() || (last && AudioWaiting(true)))) {
    const int64_t scr = Clock();
    videoBuffer_.Drain(scr);
    audioBuffer_.Drain(scr);
    const bool video = sent_ < group_.size();
    const int64_t videoNext = video ? pictures_[std::min(nextPicture_, pictures_.size() - 1)].time : INT64_MAX;
    const bool sound = AudioWaiting(last);
    const int64_t audioNext = sound ? AudioTime(audioFramesSent_) : INT64_MAX;
    // Asks for the largest payload a video pack can have, since the optional header fields are not
    // settled yet; the real payload can only be smaller, so the model never overfills.
    const bool videoRoom = video && videoBuffer_.Room(std::min(group_.size() - sent_, kDvdPackBytes - kPackHeaderBytes - kPesHeaderBytes));
    const bool audioRoom = sound && audioBuffer_.Room(AudioPayload(last));
    int choice = 0;  // 1 video, 2 sound
    // On equal times sound goes first. A stream whose buffer is full gives way to the other, even
    // if that one is due later.
    if (audioRoom && audioNext <= videoNext) choice = 2;
    else if (videoRoom) choice = 1;
    else if (audioRoom) choice = 2;
    if (choice == 0) {
      // No buffer has room: the clock skips to the next removal.
      int64_t next = INT64_MAX;
      // Both models were just drained at `scr`, so a removal found here lies after it and the loop
      // moves forward. With nothing held there is no time to wait for, and the error prevents an
      // endless loop.
      if (video && !videoBuffer_.held.empty()) next = std::min(next, videoBuffer_.held.front().removal);
      if (sound && !audioBuffer_.held.empty()) next = std::min(next, audioBuffer_.held.front().removal);
      if (next == INT64_MAX) return E_UNEXPECTED;
      SetClock(std::max(scr, next));
      continue;
    }
    const int64_t due = choice == 1 ? videoNext : audioNext;
    // A pack due at 3.5 s while the clock stands at 1 s moves the clock to 2.5 s. The room found
    // at the earlier clock still holds, as time only empties the buffers.
    if (due - scr > kMaxLead) SetClock(due - kMaxLead);
    hr = choice == 1 ? WriteVideoPack() : WriteAudioPack(last);
  }
  if (FAILED(hr)) return hr;
  // Sound written after the last picture counts as part of the last unit.
  if (!vobus_.empty()) vobus_.back().lastSector = sector_ - 1;
  group_.clear();
  pictures_.clear();
  sent_ = 0;
  return S_OK;
}

// In stereo a unit is 320 bytes and the first pack has room for 2,048 - 14 - 9 - 5 - 3 - 7 =
// 2,010, so it carries 6 units, 1,920 bytes. With 700 bytes waiting, an ordinary call gives 640
// and the last one all 700.
size_t CQzDvdMultiplexer::AudioPayload(bool last) const {
  const size_t unit = AudioUnitBytes();
  const size_t room = kDvdPackBytes - kPackHeaderBytes - kPesHeaderBytes - kPtsBytes -
                      (audioExtension_ ? kExtensionBytes : 0) - kLpcmHeaderBytes;
  const size_t waiting = audio_.size() - audioHead_;
  const size_t whole = std::min(waiting, room / unit * unit);
  return last ? whole / frameBytes_ * frameBytes_ : whole / unit * unit;
}

// Fills exactly one pack: headers, then payload, then stuffing or a padding packet for what is
// left. The payload is also booked in the video model picture by picture before the pack goes out.
HRESULT CQzDvdMultiplexer::WriteVideoPack() {
  uint8_t pack[kDvdPackBytes];
  DvdMux_PutPackHeader(pack, Clock());
  size_t at = kPackHeaderBytes;
  // The buffer size fields go into the first video pack only; the flag is cleared at the end.
  size_t headerData = videoExtension_ ? kExtensionBytes : 0;
  const size_t remaining = group_.size() - sent_;
  // The first picture that starts within what the packet carries gets the time stamp.
  const size_t stampedRoom = kDvdPackBytes - at - kPesHeaderBytes - headerData - kPtsBytes;
  // nextPicture_ may have begun in an earlier pack, and a time stamp belongs to a picture whose
  // first byte is in this one.
  size_t first = nextPicture_;
  while (first < pictures_.size() && pictures_[first].offset < sent_) ++first;
  // The stamp itself takes 5 bytes of payload. Measuring with those already taken off makes sure
  // that the stamped picture still starts inside the packet.
  const bool stamp = first < pictures_.size() && pictures_[first].offset < sent_ + std::min(remaining, stampedRoom);
  if (stamp) headerData += kPtsBytes;
  const size_t room = kDvdPackBytes - at - kPesHeaderBytes - headerData;
  const size_t payload = std::min(remaining, room);
  size_t rest = room - payload, stuffing = 0;
  // A padding packet needs 6 bytes for its header alone. A rest of 4 becomes 4 stuffing bytes in
  // this packet's header; a rest of 300 becomes a padding packet of length 294.
  if (rest > 0 && rest < kPaddingHeaderBytes) stuffing = rest, rest = 0;
  // Counts what follows the length field; the 3 are the two flag bytes and the header data length.
  // A full packet without options has 3 + 2,025 = 2,028.
  const size_t packetLength = 3 + headerData + stuffing + payload;
  pack[at++] = 0x00, pack[at++] = 0x00, pack[at++] = 0x01, pack[at++] = kVideoStream;
  pack[at++] = uint8_t(packetLength >> 8), pack[at++] = uint8_t(packetLength);
  pack[at++] = kPesFlags;
  pack[at++] = uint8_t((stamp ? kPtsFlag : 0) | (videoExtension_ ? kExtensionFlag : 0));
  pack[at++] = uint8_t(headerData + stuffing);
  if (stamp) PutPts(pack + at, pictures_[first].time), at += kPtsBytes;
  if (videoExtension_) {
    pack[at++] = kExtensionOnlyBuffer;
    pack[at++] = kVideoBuffer[0], pack[at++] = kVideoBuffer[1];
  }
  std::fill(pack + at, pack + at + stuffing, 0xFF);
  at += stuffing;
  std::memcpy(pack + at, group_.data() + sent_, payload);
  at += payload;
  if (rest) at += PutPadding(pack + at, rest);
  // The decoder's buffer takes each picture's bytes until its time; the
  // pictures that end in this pack are in by the pack's end.
  const int64_t arrived = Clock() + int64_t(kDvdPackBytes) * kDvdClock / (int64_t(kDvdMuxRateUnits) * 50);
  DvdVobu& unit = vobus_.back();
  size_t from = sent_;
  const size_t to = sent_ + payload;
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr) && from < to) {
    // A picture ends where the next one starts, the last at the end of the group. Bytes ahead of
    // the first picture count towards it.
    const size_t end = nextPicture_ + 1 < pictures_.size() ? pictures_[nextPicture_ + 1].offset : group_.size();
    const size_t piece = std::min(end, to) - from;
    hr = videoBuffer_.Add(pictures_[nextPicture_].time, piece);
    from += piece;
    if (from == end) {
      // sector_ is still this pack's number, as Emit runs later. The navigation pack is at
      // distance 0, so a picture's end is at least 1 and 0 is left for a picture the unit lacks.
      if (nextPicture_ < 3) unit.referenceEnds[nextPicture_] = sector_ - unit.sector;
      // A late picture is only counted; the pack is written all the same.
      if (arrived > pictures_[nextPicture_].time) ++late_;
      if (nextPicture_ + 1 < pictures_.size()) ++nextPicture_;
      else break;
    }
  }
  if (FAILED(hr)) return hr;
  sent_ = to;
  videoExtension_ = false;
  return Emit(pack);
}

// Each sound pack starts on a frame boundary, so each carries a time stamp, unlike the video
// packs. What is recorded about the pack's place has to be set before Emit.
HRESULT CQzDvdMultiplexer::WriteAudioPack(bool last) {
  uint8_t pack[kDvdPackBytes];
  DvdMux_PutPackHeader(pack, Clock());
  size_t at = kPackHeaderBytes;
  const size_t headerData = kPtsBytes + (audioExtension_ ? kExtensionBytes : 0);
  const size_t payload = AudioPayload(last);
  if (payload == 0) {
    audioHead_ = audio_.size();  // less than a sample frame: nothing to say
    return S_OK;
  }
  const size_t room = kDvdPackBytes - at - kPesHeaderBytes - headerData - kLpcmHeaderBytes;
  size_t rest = room - payload, stuffing = 0;
  if (rest > 0 && rest < kPaddingHeaderBytes) stuffing = rest, rest = 0;
  const size_t unit = AudioUnitBytes();
  const int64_t time = AudioTime(audioFramesSent_);
  const size_t packetLength = 3 + headerData + stuffing + kLpcmHeaderBytes + payload;
  pack[at++] = 0x00, pack[at++] = 0x00, pack[at++] = 0x01, pack[at++] = kPrivateStream1;
  pack[at++] = uint8_t(packetLength >> 8), pack[at++] = uint8_t(packetLength);
  pack[at++] = kPesFlags;
  pack[at++] = uint8_t(kPtsFlag | (audioExtension_ ? kExtensionFlag : 0));
  pack[at++] = uint8_t(headerData + stuffing);
  PutPts(pack + at, time);
  at += kPtsBytes;
  if (audioExtension_) {
    pack[at++] = kExtensionOnlyBuffer;
    pack[at++] = kPrivateBuffer[0], pack[at++] = kPrivateBuffer[1];
  }
  std::fill(pack + at, pack + at + stuffing, 0xFF);
  at += stuffing;
  pack[at++] = kLpcmSubstream;
  // Rounded up, so a short last frame counts: 700 bytes in stereo are 2 full frames of 320 and a
  // part, which gives 3.
  pack[at++] = uint8_t((payload + unit - 1) / unit);  // frames that start here
  pack[at++] = uint8_t(kLpcmFirstUnitPointer >> 8);
  pack[at++] = uint8_t(kLpcmFirstUnitPointer);
  pack[at++] = uint8_t(audioFramesSent_ / kLpcmUnitFrames % 20);  // the first frame's number
  pack[at++] = uint8_t((settings_.sampleRate == kLpcmRate96k ? 1 : 0) << 4 | (settings_.channels - 1));  // 16-bit
  pack[at++] = kLpcmDynamicRangeOff;
  std::memcpy(pack + at, audio_.data() + audioHead_, payload);
  at += payload;
  if (rest) at += PutPadding(pack + at, rest);
  HRESULT hr = S_OK;
  // Each frame is booked with its own time, so the model empties in small steps: a pack of 1,920
  // stereo bytes adds six entries of 320.
  for (size_t done = 0; SUCCEEDED(hr) && done < payload; done += unit) {
    const int64_t frames = audioFramesSent_ + int64_t(done / frameBytes_);
    hr = audioBuffer_.Add(AudioTime(frames), std::min(unit, payload - done));
  }
  if (FAILED(hr)) return hr;
  // The audio sync of the units waiting for a pack at or before their start.
  for (auto it = vobus_.rbegin(); it != vobus_.rend() && !it->audioResolved; ++it) {
    // Later packs overwrite the sector until one starts after the unit does, which settles it.
    // Units start in rising order, so all units before a settled one are settled too and the walk
    // can stop there.
    if (time <= it->start) it->audioSector = sector_;
    else it->audioResolved = true;
  }
  // Kept for units that have not begun yet; WriteGroup gives it to the next one as its first
  // candidate.
  lastAudioSector_ = sector_;
  lastAudioTime_ = time;
  audioHead_ += payload;
  audioFramesSent_ += int64_t(payload / frameBytes_);
  audioExtension_ = false;
  return Emit(pack);
}

// `q` must be a valid unit and `e` must have room for 42 entries, all of which are written.
// Distances are positive sector counts in both directions; the entry's number tells the direction.
void CQzDvdMultiplexer::SearchEntries(size_t q, uint32_t* e) const {
  const DvdVobu& u = vobus_[q];
  const size_t n = vobus_.size();
  e[kNextEntry] = q + 1 < n ? (vobus_[q + 1].sector - u.sector) | kDvdUnitHasVideo : kDvdNoUnit;
  e[kNextVideoEntry] = q + 1 < n ? (vobus_[q + 1].sector - u.sector) | kDvdUnitHasVideo : kDvdNoVideoUnit;
  e[kPreviousEntry] = q > 0 ? (u.sector - vobus_[q - 1].sector) | kDvdUnitHasVideo : kDvdNoUnit;
  e[kPreviousVideoEntry] = q > 0 ? (u.sector - vobus_[q - 1].sector) | kDvdUnitHasVideo : kDvdNoVideoUnit;
  // The unit showing a time: the last that starts at or before it, if it ends after it.
  auto holding = [&](int64_t target) -> int64_t {
    // The binary search relies on the units lying in order of their start. It gives -1 for a time
    // before the first unit or at or past the end of the last.
    auto it = std::upper_bound(vobus_.begin(), vobus_.end(), target,
                               [](int64_t t, const DvdVobu& v) { return t < v.start; });
    if (it == vobus_.begin()) return -1;
    --it;
    return it->end > target ? int64_t(it - vobus_.begin()) : -1;
  };
  // Every unit holds video. The far entries also say whether the walk to
  // them passed a unit: forward, one that starts at or after the entry
  // before's time; backward, one of the history (the units that end no
  // more than two minutes before this one starts).
  const int64_t historyFrom = u.start - kHistorySpan;
  for (size_t i = 0; i < sizeof kForward / sizeof kForward[0]; ++i) {
    const int64_t span = kForward[i].halfSeconds * kHalfSecond;
    // With units of half a second, entry 19 names unit q + 1 and entry 10 names q + 10.
    const int64_t ahead = holding(u.start + span);
    uint32_t passedAhead = 0;
    if (ahead >= 0 && kForward[i].flagged && i > 0) {
      const int64_t before = u.start + kForward[i - 1].halfSeconds * kHalfSecond;
      // For entry 4 the time before is 7.5 s ahead. With half-second units the walk to q + 20
      // meets q + 15, which starts there, and the flag is set.
      for (int64_t v = int64_t(q) + 1; v < ahead && !passedAhead; ++v)
        if (vobus_[size_t(v)].start >= before) passedAhead = kDvdUnitPassedVideo;
    }
    e[kForward[i].entry] =
        ahead >= 0 ? (vobus_[size_t(ahead)].sector - u.sector) | kDvdUnitHasVideo | passedAhead : kDvdNoUnit;
    const int64_t behind = u.start - span >= vobus_.front().start ? holding(u.start - span) : -1;
    // Only the unit just before the one found needs a test, as it is the nearest that the walk did
    // not need. For entry 40 the search time is the history's own start, so the flag is set only
    // if a unit begins exactly two minutes back.
    const uint32_t passedBehind =
        behind > 0 && kForward[i].flagged && vobus_[size_t(behind) - 1].end >= historyFrom ? kDvdUnitPassedVideo : 0;
    e[kFirstBackwardEntry + int(i)] =
        behind >= 0 ? (u.sector - vobus_[size_t(behind)].sector) | kDvdUnitHasVideo | passedBehind : kDvdNoUnit;
  }
}

// Called twice for each unit. The placeholder goes through Emit, so it takes up its sector and its
// time on the clock; the final call builds the pack anew with the same clock reference and
// replaces it without moving either.
HRESULT CQzDvdMultiplexer::WriteNavPack(size_t index, bool placeholder) {
  const DvdVobu& u = vobus_[index];
  uint8_t* pack = navPack_;
  std::memset(pack, 0, kDvdPackBytes);
  DvdMux_PutPackHeader(pack, u.scr);
  std::memcpy(pack + kPackHeaderBytes, kSystemHeader, sizeof kSystemHeader);
  std::memcpy(pack + kPciAt - sizeof kPciHeader, kPciHeader, sizeof kPciHeader);
  std::memcpy(pack + kDsiHeaderAt, kDsiHeader, sizeof kDsiHeader);
  if (placeholder) return Emit(pack);

  const int64_t cellStart = vobus_.front().start;
  MPEG_PCI_PACKET pci;
  pci.packAddress = u.sector;
  pci.vobuStart = uint32_t(u.start / kPtsTicks);
  pci.vobuEnd = uint32_t(u.end / kPtsTicks);
  pci.sequenceEnd = u.sequenceEnd ? uint32_t(u.end / kPtsTicks) : 0;
  pci.cellElapsed = DvdMux_ElapsedTime(u.start - cellStart, ntsc_);
  MPEG_DSI_PACKET dsi;
  dsi.clockReference = uint32_t(u.scr / kPtsTicks);
  dsi.packAddress = u.sector;
  // The DSI's end and reference fields are distances from this pack, while packAddress is counted
  // from the start of the output.
  dsi.vobuEnd = u.lastSector - u.sector;
  dsi.firstReference = u.referenceEnds[0];
  dsi.secondReference = u.referenceEnds[1];
  dsi.thirdReference = u.referenceEnds[2];
  dsi.vobId = 1;
  dsi.cellId = 1;
  dsi.cellElapsed = pci.cellElapsed;
  dsi.vobVideoStart = uint32_t(cellStart / kPtsTicks);
  dsi.vobVideoEnd = uint32_t(vobus_.back().end / kPtsTicks);
  SearchEntries(index, dsi.search);
  // The top bit marks a sound pack ahead of this one: for a unit at sector 500, sound at 498 gives
  // 0x8002 and at 503 gives 3. Without a sound pack the field keeps its initial value.
  if (u.audioSector >= 0)
    dsi.audioSync[0] = uint16_t(uint32_t(u.audioSector) < u.sector ? (u.sector - uint32_t(u.audioSector)) | 0x8000
                                                                    : uint32_t(u.audioSector) - u.sector);
  // One writer serves every unit. It is tied to navPack_, so the pack has to be built in that
  // member and not in a local array.
  if (!navWriter_) {
    navWriter_.reset(new (std::nothrow) CQzMpegWriteMemoryBitStream(pack, kDvdPackBytes));
    if (!navWriter_) return E_OUTOFMEMORY;
  }
  // Seek counts bits. Each structure is flushed before the next seek, and before the sink reads
  // the bytes.
  HRESULT hr = navWriter_->Seek(kPciAt * 8);
  if (SUCCEEDED(hr)) hr = Mpeg_WritePci(navWriter_.get(), pci);
  if (SUCCEEDED(hr)) hr = navWriter_->Flush();
  if (SUCCEEDED(hr)) hr = navWriter_->Seek(kDsiAt * 8);
  if (SUCCEEDED(hr)) hr = Mpeg_WriteDsi(navWriter_.get(), dsi);
  if (SUCCEEDED(hr)) hr = navWriter_->Flush();
  if (FAILED(hr)) return hr;
  // Widened before multiplying: sector 2,097,152 is already at 4 GiB, beyond 32 bits.
  return sink_->Overwrite(int64_t(u.sector) * kDvdPackBytes, pack, kDvdPackBytes);
}

// The order matters: search entries look up to two minutes ahead and the DSI holds the end of the
// whole video, so no navigation pack can be completed until the last group is written. If that
// fails, the placeholders stay.
HRESULT CQzDvdMultiplexer::Finish() {
  if (FAILED(failed_)) return failed_;
  HRESULT hr = WriteGroup(true);
  for (size_t i = 0; SUCCEEDED(hr) && i < vobus_.size(); ++i) hr = WriteNavPack(i, false);
  return failed_ = hr;
}
