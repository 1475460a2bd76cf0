#include "kernel/fileio/systemdecoders/h264sps.h"

#include <iterator>
#include <vector>

namespace {

constexpr uint8_t kSpsNalType = 7;
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint32_t kExtendedSar = 255;
constexpr int kMostLeadingZeros = 31;
constexpr uint32_t kMostPocCycle = 255;
constexpr uint32_t kChroma444 = 3;
constexpr int kScalingListsBelow444 = 8, kScalingLists444 = 12, kSmallScalingLists = 6;
constexpr int kSmallScalingList = 16, kLargeScalingList = 64;
constexpr uint32_t kScaleWrap = 256, kFirstScale = 8;

// The sample aspects aspect_ratio_idc 1 to 16 name.
constexpr QzPixelAspect kTableAspects[] = {{1, 1},   {12, 11}, {10, 11}, {16, 11},  {40, 33}, {24, 11},
                                           {20, 11}, {32, 11}, {80, 33}, {18, 11},  {15, 11}, {64, 33},
                                           {160, 99}, {4, 3},  {3, 2},   {2, 1}};

// The profiles whose parameter sets carry the chroma format, bit depths and scaling matrices.
bool HasChromaFields(uint32_t profile) {
  for (uint32_t p : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
    if (profile == p) return true;
  return false;
}

// The unit's payload bits, emulation prevention bytes taken out; every read
// past the end fails and stays failed.
class SpsBits {
 public:
  SpsBits(const uint8_t* data, size_t size) {
    bytes_.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
      if (zeros >= 2 && data[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = data[i] == 0 ? zeros + 1 : 0;
      bytes_.push_back(data[i]);
    }
  }
  bool ok() const { return ok_; }
  uint32_t Read(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= bytes_.size() * 8) {
        ok_ = false;
        return 0;
      }
      value = value << 1 | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1);
      ++at_;
    }
    return value;
  }
  uint32_t Unsigned() {  // ue(v)
    int zeros = 0;
    while (ok_ && Read(1) == 0) {
      if (++zeros > kMostLeadingZeros) ok_ = false;
    }
    if (!ok_) return 0;
    return uint32_t((uint64_t(1) << zeros) - 1 + Read(zeros));
  }
  int32_t Signed() {  // se(v)
    const uint32_t code = Unsigned();
    return code & 1 ? int32_t((code + 1) / 2) : -int32_t(code / 2);
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

void SkipScalingList(SpsBits& bits, int size) {
  uint32_t last = kFirstScale, next = kFirstScale;
  for (int j = 0; j < size && bits.ok(); ++j) {
    if (next != 0) next = uint32_t(int64_t(last) + bits.Signed() + kScaleWrap) % kScaleWrap;
    if (next != 0) last = next;
  }
}

bool SkipChromaFields(SpsBits& bits) {
  const uint32_t chroma = bits.Unsigned();
  if (chroma > kChroma444) return false;
  if (chroma == kChroma444) bits.Read(1);  // separate colour planes
  bits.Unsigned();                         // luma bit depth
  bits.Unsigned();                         // chroma bit depth
  bits.Read(1);                            // transform bypass
  if (bits.Read(1)) {                      // scaling matrices
    const int lists = chroma == kChroma444 ? kScalingLists444 : kScalingListsBelow444;
    for (int i = 0; i < lists && bits.ok(); ++i)
      if (bits.Read(1)) SkipScalingList(bits, i < kSmallScalingLists ? kSmallScalingList : kLargeScalingList);
  }
  return bits.ok();
}

bool SkipPictureOrder(SpsBits& bits) {
  const uint32_t type = bits.Unsigned();
  if (type == 0) {
    bits.Unsigned();  // log2 of the largest order count
  } else if (type == 1) {
    bits.Read(1);    // delta always zero
    bits.Signed();   // offset for non-reference pictures
    bits.Signed();   // offset top to bottom
    const uint32_t cycle = bits.Unsigned();
    if (cycle > kMostPocCycle) return false;
    for (uint32_t i = 0; i < cycle && bits.ok(); ++i) bits.Signed();
  } else if (type != 2) {
    return false;
  }
  return bits.ok();
}

}  // namespace

bool QzH264_ParseSpsAspect(const uint8_t* nal, size_t size, QzPixelAspect* aspect) {
  if (!nal || !aspect || size < 1 || (nal[0] & 0x80) || (nal[0] & kNalTypeMask) != kSpsNalType) return false;
  SpsBits bits(nal + 1, size - 1);
  const uint32_t profile = bits.Read(8);
  bits.Read(16);     // constraints and level
  bits.Unsigned();   // parameter set id
  if (HasChromaFields(profile) && !SkipChromaFields(bits)) return false;
  bits.Unsigned();   // log2 of the largest frame number
  if (!SkipPictureOrder(bits)) return false;
  bits.Unsigned();   // reference frames
  bits.Read(1);      // gaps allowed
  bits.Unsigned();   // width in macroblocks
  bits.Unsigned();   // height in map units
  if (!bits.Read(1)) bits.Read(1);  // frames only, else adaptive frame and field
  bits.Read(1);      // direct 8x8 inference
  if (bits.Read(1)) {  // cropping
    for (int side = 0; side < 4; ++side) bits.Unsigned();
  }
  if (!bits.Read(1) || !bits.Read(1)) return false;  // no VUI, or no aspect in it
  const uint32_t idc = bits.Read(8);
  QzPixelAspect named;
  if (idc == kExtendedSar) {
    named.x = bits.Read(16);
    named.y = bits.Read(16);
  } else if (idc >= 1 && idc <= std::size(kTableAspects)) {
    named = kTableAspects[idc - 1];
  } else {
    return false;
  }
  if (!bits.ok() || named.x == 0 || named.y == 0) return false;
  *aspect = named;
  return true;
}
