/*
 * Packs one frame's caption records into an ancillary packet drawn in video lines, and reads such
 * packets back. Going out, the records become CDP entries, the CDP's bytes become 10-bit words
 * with parity and a checksum, and the words replace luma samples of one blackened line. Coming in,
 * the luma of the lines is gathered into one run of samples, which is searched for the packet's
 * head before its entries are turned into tagged pairs. Both directions share the type table, the
 * parity helper and the sample layout, so a change to one of these touches both. The packet
 * counter is kept by the caller.
 */
#include "captions/vanc/vanccaptions.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "captions/segmenter/cc608segmenter.h"

namespace CCLib {

namespace {

constexpr uint16_t kVancAncillaryFlag[3] = {0x000, 0x3FF, 0x3FF};
constexpr uint8_t kVancCaptionDid = 0x61, kVancCaptionSdid = 0x01;
constexpr uint8_t kVancCdpId1 = 0x96, kVancCdpId2 = 0x69, kVancCcDataId = 0x72, kVancCdpFooterId = 0x74;
constexpr uint8_t kVancCdpFlagsBuilt = 0x43, kVancCcDataPresent = 0x40, kVancCcCountMarker = 0xE0, kVancCcCountMask = 0x1F;
constexpr int kVancCdpFixedBytes = 13;  // header 9, footer 4
// Used in turn, with chroma at 0x200 and luma at 0x040: luma is sample 1 of the first word and
// samples 0 and 2 of the second, so two words carry three luma samples.
constexpr uint32_t kVancBlackV210[2] = {0x20010200, 0x04080040};
constexpr uint8_t kVancBlackUyvy[2] = {0x80, 0x10};
constexpr uint32_t kVancPacketLineWhenNine = 8;
constexpr uint32_t kVancRecordHeaderBytes = 8;
constexpr int kVancPacketHeadSamples = 15;  // flag, DID, SDID, DC, CDP header up to cc_count
constexpr int kVancLeastPacketSamples = 20;
constexpr uint32_t kVancV210SampleMask = 0x3FF;

struct VancRateCode {
  double rate;
  int ccCount;
  uint8_t code;
};
// Entries times the rounded rate give 600 a second in every row, such as 20 at 30 or 12 at 50. The
// largest count, 25, makes a CDP of 13 + 75 = 88 bytes, exactly kVancUserDataWords; a row with
// more entries would overrun the builder's buffer.
constexpr VancRateCode kVancRates[] = {{24000.0 / 1001.0, 25, 0x1F}, {24.0, 25, 0x2F}, {25.0, 24, 0x3F},
                               {30000.0 / 1001.0, 20, 0x4F}, {30.0, 20, 0x5F}, {50.0, 12, 0x6F},
                               {60000.0 / 1001.0, 10, 0x7F}, {60.0, 10, 0x8F}};

struct VancTypeTag {
  uint8_t type;
  uint32_t tag;
};
constexpr VancTypeTag kVancTypes[] = {{0xFC, kTagCea608Field1}, {0xFD, kTagCea608Field2}, {0xFE, kTagCea708Data},
                              {0xFF, kTagCea708Start}};

// An 8-bit value as a 10-bit word: bit 8 makes the ones of bits 0-8 even, bit 9 is its inverse.
uint16_t VancWord(uint8_t value) {
  int ones = 0;
  for (int i = 0; i < 8; ++i) ones += (value >> i) & 1;
  const uint16_t parity = static_cast<uint16_t>(ones & 1);
  // 0x61 has three ones, so bit 8 is set and the word is 0x161; 0x96 has four, so bit 9 is set
  // instead and the word is 0x296.
  return static_cast<uint16_t>(value | (parity << 8) | ((parity ^ 1) << 9));
}

// A tag outside the table gives type 0, which the finder passes over.
uint8_t VancTypeOf(uint32_t tag) {
  for (const VancTypeTag& t : kVancTypes)
    if (t.tag == tag) return t.type;
  return 0x00;
}

// The 10-bit sample `index` (0, 1, 2) of a v210 word.
uint32_t VancSample(uint32_t word, int index) { return (word >> (10 * index)) & kVancV210SampleMask; }
void VancSetSample(uint32_t* word, int index, uint32_t value) {
  *word = (*word & ~(kVancV210SampleMask << (10 * index))) | ((value & kVancV210SampleMask) << (10 * index));
}

}  // namespace

// Either output may be null, and neither is written when no rate matches. The tolerance admits
// 29.97, which is 0.00003 off, but not 23.98, which is 0.004 off.
bool VancCaption_RateCode(double frameRate, int* ccCount, uint8_t* rateByte) {
  for (const VancRateCode& r : kVancRates) {
    if (std::fabs(frameRate - r.rate) <= 0.001) {
      if (ccCount) *ccCount = r.ccCount;
      if (rateByte) *rateByte = r.code;
      return true;
    }
  }
  return false;
}

// The error returns all come before the first write to the lines, so after a failure the lines and
// `*sequence` are unchanged.
HRESULT BuildVancCaptionPacket(uint8_t* lines, uint32_t bytesPerLine, uint32_t lineStride, uint32_t lineCount,
                               bool tenBit, IStream* records, double frameRate, uint16_t* sequence) {
  if (!lines || !records || !sequence || bytesPerLine == 0 || lineStride == 0 || lineCount == 0 ||
      lineStride < bytesPerLine) {
    return E_INVALIDARG;
  }
  int ccCount = 0;
  uint8_t rateByte = 0;
  if (!VancCaption_RateCode(frameRate, &ccCount, &rateByte)) return E_FAIL;

  // The CDP's bytes: header, entries, footer, checksum.
  const uint16_t counter = *sequence;
  // Zeroed because the packet has 88 data words at every rate: with 20 entries the CDP fills 73
  // bytes and the other 15 go out as zeros.
  uint8_t cdp[kVancUserDataWords] = {};
  int n = 0;
  cdp[n++] = kVancCdpId1;
  cdp[n++] = kVancCdpId2;
  cdp[n++] = static_cast<uint8_t>(kVancCdpFixedBytes + 3 * ccCount);
  cdp[n++] = rateByte;
  cdp[n++] = kVancCdpFlagsBuilt;
  cdp[n++] = static_cast<uint8_t>(counter >> 8);
  cdp[n++] = static_cast<uint8_t>(counter);
  cdp[n++] = kVancCcDataId;
  cdp[n++] = static_cast<uint8_t>(kVancCcCountMarker | ccCount);
  LARGE_INTEGER zero{};
  HRESULT hr = records->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  int entries = 0;
  while (entries < ccCount) {
    uint32_t header[2] = {};
    ULONG read = 0;
    hr = records->Read(header, kVancRecordHeaderBytes, &read);
    // A short read, as at the stream's end, or a length above 2 ends the entries without an error;
    // those already read are still sent.
    if (FAILED(hr) || read != kVancRecordHeaderBytes || header[1] > 2) break;
    uint8_t data[2] = {};
    // A record without data uses up no entry; one with a single byte leaves the second at zero.
    if (header[1] == 0) continue;
    hr = records->Read(data, header[1], &read);
    if (FAILED(hr) || read != header[1]) break;
    cdp[n++] = VancTypeOf(header[0]);
    cdp[n++] = data[0];
    cdp[n++] = data[1];
    ++entries;
  }
  n += 3 * (ccCount - entries);  // empty entries: zero bytes
  cdp[n++] = kVancCdpFooterId;
  cdp[n++] = static_cast<uint8_t>(counter >> 8);
  cdp[n++] = static_cast<uint8_t>(counter);
  uint8_t sum = 0;
  for (int i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + cdp[i]);
  // Makes the CDP's bytes add up to 0 modulo 256: a sum of 0x5A gives 0xA6, and a sum of 0 gives
  // 0x100, which the cast turns into 0.
  cdp[n++] = static_cast<uint8_t>(0x100 - sum);

  // The ancillary packet's words.
  uint16_t words[kVancPacketWords];
  for (int i = 0; i < 3; ++i) words[i] = kVancAncillaryFlag[i];
  words[3] = VancWord(kVancCaptionDid);
  words[4] = VancWord(kVancCaptionSdid);
  words[5] = VancWord(kVancUserDataWords);
  for (int i = 0; i < kVancUserDataWords; ++i) words[6 + i] = VancWord(cdp[i]);
  uint16_t check = 0;
  // Sums the low nine bits from the DID to the last data word; the flag is left out.
  for (int i = 3; i < kVancPacketWords - 1; ++i) check = static_cast<uint16_t>((check + (words[i] & 0x1FF)) & 0x1FF);
  words[kVancPacketWords - 1] = static_cast<uint16_t>(check | ((((check >> 8) & 1) ^ 1) << 9));

  // Black lines, then the packet as the luma of its line.
  for (uint32_t line = 0; line < lineCount; ++line) {
    // Black has to come first: the packet replaces luma only, so the chroma around it is what this
    // pass wrote.
    uint8_t* row = lines + static_cast<size_t>(line) * lineStride;
    if (tenBit) {
      for (uint32_t w = 0; w + 4 <= bytesPerLine; w += 4) std::memcpy(row + w, &kVancBlackV210[(w / 4) & 1], 4);
    } else {
      for (uint32_t b = 0; b < bytesPerLine; ++b) row[b] = kVancBlackUyvy[b & 1];
    }
  }
  uint8_t* row = lines + static_cast<size_t>(lineCount >= kVancPacketLineWhenNine + 1 ? kVancPacketLineWhenNine : 0) * lineStride;
  for (int k = 0; k < kVancPacketWords; ++k) {
    if (tenBit) {
      const uint32_t group = static_cast<uint32_t>(k / 3), place = static_cast<uint32_t>(k % 3);
      // Word 4 is group 1, place 1, so it lies at byte (2 + 1) * 4 = 12, in sample 0. All 95 words
      // take 256 bytes in v210 and 190 in UYVY; a shorter line holds only the first of them.
      const uint32_t at = (2 * group + (place == 0 ? 0 : 1)) * 4;
      if (at + 4 > bytesPerLine) break;
      uint32_t word = 0;
      std::memcpy(&word, row + at, 4);
      VancSetSample(&word, place == 0 ? 1 : place == 1 ? 0 : 2, words[k]);
      std::memcpy(row + at, &word, 4);
    } else {
      const uint32_t at = 2 * static_cast<uint32_t>(k) + 1;
      if (at >= bytesPerLine) break;
      row[at] = static_cast<uint8_t>(words[k]);
    }
  }
  *sequence = static_cast<uint16_t>(counter + 1);
  return S_OK;
}

HRESULT FindVancCaptionPackets(const uint8_t* lines, uint32_t bytesPerLine, uint32_t lineStride, uint32_t lineCount,
                               bool tenBit, TaggedPairList** out, int64_t frame, Cc608Segmenter* segmenter) {
  // Cleared before the checks, so a caller finds null after any failure.
  if (out) *out = nullptr;
  if (!lines || !out || lineStride == 0 || lineCount == 0 || lineStride < bytesPerLine) return E_INVALIDARG;
  std::vector<uint16_t> samples;
  try {
    for (uint32_t line = 0; line < lineCount; ++line) {
      const uint8_t* row = lines + static_cast<size_t>(line) * lineStride;
      if (tenBit) {
        const uint32_t words = bytesPerLine / 4;
        // A single word left over at the end of a line is not read.
        for (uint32_t w = 0; w + 1 < words; w += 2) {
          uint32_t first = 0, second = 0;
          std::memcpy(&first, row + 4 * w, 4);
          std::memcpy(&second, row + 4 * (w + 1), 4);
          samples.push_back(static_cast<uint16_t>(VancSample(first, 1)));
          samples.push_back(static_cast<uint16_t>(VancSample(second, 0)));
          samples.push_back(static_cast<uint16_t>(VancSample(second, 2)));
        }
      } else {
        for (uint32_t s = 0; s < bytesPerLine / 4; ++s) samples.push_back(row[2 * s + 1]);
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  auto* list = new (std::nothrow) TaggedPairList{};
  if (!list) return E_OUTOFMEMORY;
  list->frame = frame;
  // 8-bit lines carry the words' low bytes.
  const uint16_t mask = tenBit ? 0x3FF : 0xFF;
  auto is = [&](size_t at, uint16_t word) { return samples[at] == (word & mask); };
  const size_t count = samples.size();
  for (size_t at = 0; at + kVancLeastPacketSamples <= count;) {
    // Offsets 0 to 5 are the ancillary head and 6 to 14 the CDP header, with its length at 8,
    // flags at 10 and entry count at 14. The loop's bound of 20 samples keeps these reads inside
    // the vector.
    const bool start = is(at, 0x000) && is(at + 1, 0x3FF) && is(at + 2, 0x3FF) && is(at + 3, VancWord(kVancCaptionDid)) &&
                       is(at + 4, VancWord(kVancCaptionSdid)) && (samples[at + 5] & 0xFF) != 0 && is(at + 6, VancWord(kVancCdpId1)) &&
                       is(at + 7, VancWord(kVancCdpId2)) && (samples[at + 8] & 0xFF) != 0 &&
                       (samples[at + 10] & kVancCcDataPresent) != 0 && is(at + 13, VancWord(kVancCcDataId)) &&
                       (samples[at + 14] & kVancCcCountMask) != 0;
    if (!start) {
      ++at;
      continue;
    }
    const int ccCount = samples[at + 14] & kVancCcCountMask;
    size_t e = at + kVancPacketHeadSamples;
    for (int k = 0; k < ccCount && e + 3 <= count; ++k, e += 3) {
      uint32_t tag = 0;
      for (const VancTypeTag& t : kVancTypes)
        if (samples[e] == (VancWord(t.type) & mask)) tag = t.tag;
      if (!tag) continue;
      const uint8_t pair[2] = {static_cast<uint8_t>(samples[e + 1]), static_cast<uint8_t>(samples[e + 2])};
      // All packets of the frame share this list; once it is full, the segmenter still gets the
      // further pairs.
      if (list->count < kVancListEntries) {
        TaggedCaptionPair& entry = list->entries[list->count++];
        entry.tag = tag;
        entry.size = 2;
        std::memcpy(entry.data, pair, 2);
      }
      if (segmenter) {
        const HRESULT hr = segmenter->EncodeAt(frame, tag, pair, 2);
        if (FAILED(hr)) {
          delete list;
          return hr;
        }
      }
    }
    // At least 15 samples on, so the search always advances. If no packet turns up, the caller
    // gets an empty list and S_OK.
    at = e;
  }
  *out = list;
  return S_OK;
}

}  // namespace CCLib
