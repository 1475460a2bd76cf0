/*
 * Walks a Matroska file's element tree once, front to back, and collects the place and size of
 * each coding frame of its first sound track. The walk goes from the EBML header to the segment,
 * takes the AAC configuration from the track list, then reads the blocks of each cluster, so the
 * tracks must come before the first cluster. The byte-array and file entries only supply a reader
 * and share that one walk. Results gather in a local record that reaches the caller only when the
 * whole walk succeeds.
 */
#include "kernel/fileio/systemdecoders/matroskaaac.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

// Element ids, their length marker kept.
constexpr uint32_t kMkvEbml = 0x1A45DFA3, kMkvDocType = 0x4282;
constexpr uint32_t kMkvSegment = 0x18538067, kMkvSeekHead = 0x114D9B74, kMkvInfo = 0x1549A966;
constexpr uint32_t kMkvTracks = 0x1654AE6B, kMkvCues = 0x1C53BB6B, kMkvChapters = 0x1043A770;
constexpr uint32_t kMkvTags = 0x1254C367, kMkvAttachments = 0x1941A469, kMkvCluster = 0x1F43B675;
constexpr uint32_t kMkvTrackEntry = 0xAE, kMkvTrackNumber = 0xD7, kMkvTrackType = 0x83, kMkvCodecId = 0x86;
constexpr uint32_t kMkvCodecPrivate = 0x63A2, kMkvCodecDelay = 0x56AA, kMkvContentEncodings = 0x6D80;
constexpr uint32_t kMkvAudio = 0xE1, kMkvSamplingFrequency = 0xB5, kMkvChannels = 0x9F;
constexpr uint32_t kMkvSimpleBlock = 0xA3, kMkvBlockGroup = 0xA0, kMkvBlock = 0xA1;
constexpr uint64_t kMkvAudioTrack = 2;
// An id is at most 4 bytes long and a size at most 8, which also bounds the byte array a number is
// read into.
constexpr size_t kMkvLongestId = 4, kMkvLongestSize = 8;
constexpr size_t kMkvLongestText = 64;  // of a doc type or codec id this reader compares
// A longer private record is cut here, which loses nothing since only its first two bytes are
// used.
constexpr size_t kMkvLongestPrivate = 64;
// At 1024 samples a frame and 48 kHz this is about 4.1 days; it also bounds how far a damaged file
// can grow the two frame lists.
constexpr uint32_t kMkvMaxFrames = 1u << 24;  // some days of sound
// That length field has 13 bits, so 2^13 - 1.
constexpr uint32_t kMkvMaxFrameBytes = 8191;  // what an AAC frame of ADTS's length field holds
constexpr uint32_t kMkvExplicitFrequency = 15, kMkvExplicitObjectType = 31;
constexpr uint32_t kMkvLastChannelConfig = 7;
constexpr uint32_t kMkvLacingXiph = 1, kMkvLacingFixed = 2, kMkvLacingEbml = 3;
// Of a file read at a time: the walk reads a block's head and jumps over its
// frames (a film's pictures), so little more than a head.
constexpr size_t kMkvWindowBytes = 4096;

// A header already decoded: a walk steps to the next sibling by going to `end`, and into the
// children by starting at `at`.
struct Element {
  uint32_t id = 0;
  uint64_t at = 0;    // of its data
  uint64_t end = 0;   // after its data (the parent's end when its size is unknown)
  bool unknownSize = false;
};

// Reads elements through the caller's reader and keeps no position of its own: each method is told
// where to read, so methods can be called in any order and reread the same bytes.
class Walker {
 public:
  Walker(const QzAdtsReadAt& read, uint64_t size) : read_(read), size_(size) {}

  // A place past the end and a failed read both give false, so callers need no bounds test of
  // their own.
  bool Byte(uint64_t at, uint8_t* b) const { return at < size_ && read_(at, b, 1) == 1; }

  // A variable-length number at `at`: its length in bytes and value (the
  // marker removed unless `keepMarker`); all-ones values set `allOnes`.
  bool Number(uint64_t at, size_t longest, bool keepMarker, uint64_t* value, size_t* length, bool* allOnes) const {
    // A first byte of 0 would mean a number longer than 8 bytes; refusing it also makes sure the
    // loop below meets a set bit.
    uint8_t bytes[kMkvLongestSize] = {};
    if (!Byte(at, &bytes[0]) || bytes[0] == 0) return false;
    // The leading zero bits give the length: 0x40 0x02 has its marker in the second bit, so it is
    // 2 bytes long and its value is 2 once the marker is removed.
    size_t n = 1;
    while (!(bytes[0] & (0x80 >> (n - 1)))) ++n;
    if (n > longest || at + n > size_ || read_(at, bytes, n) != n) return false;
    uint64_t v = keepMarker ? bytes[0] : bytes[0] & (0xFF >> n);
    // A number whose value bits are all set is how Matroska writes an unknown size: the single
    // byte 0xFF gives 127 with `ones` true, not a size of 127.
    bool ones = (bytes[0] & (0xFF >> n)) == (0xFF >> n);
    for (size_t i = 1; i < n; ++i) {
      v = v << 8 | bytes[i];
      ones = ones && bytes[i] == 0xFF;
    }
    *value = v;
    *length = n;
    if (allOnes) *allOnes = ones;
    return true;
  }

  // The element at `at` inside a parent ending at `end`.
  bool ReadElement(uint64_t at, uint64_t end, Element* e) const {
    uint64_t id = 0, size = 0;
    size_t idBytes = 0, sizeBytes = 0;
    bool ones = false;
    // The id keeps its marker so that it compares equal to the constants above; the size drops it
    // to be a plain count.
    if (!Number(at, kMkvLongestId, true, &id, &idBytes, nullptr)) return false;
    if (!Number(at + idBytes, kMkvLongestSize, false, &size, &sizeBytes, &ones)) return false;
    e->id = uint32_t(id);
    e->at = at + idBytes + sizeBytes;
    e->unknownSize = ones;
    if (e->at > end) return false;
    // An element of unknown size is given the parent's end for now; the walk finds the real end of
    // a cluster by reading its children.
    if (ones) {
      e->end = end;
    } else {
      // Compared by subtraction because `e->at + size` could wrap around for a huge size; the test
      // above has made sure the difference is not negative. A child can therefore not reach past
      // its parent.
      if (size > end - e->at) return false;
      e->end = e->at + size;
    }
    return true;
  }

  // Big-endian, of 0 to 8 bytes: an empty element gives 0, and bytes after the eighth are ignored.
  uint64_t Unsigned(const Element& e) const {
    uint64_t v = 0;
    uint8_t b = 0;
    for (uint64_t at = e.at; at < e.end && at < e.at + kMkvLongestSize && Byte(at, &b); ++at) v = v << 8 | b;
    return v;
  }
  // Builds the big-endian bits in an integer and copies them into the float type, so the host's
  // byte order does not matter. A length other than 4 or 8, or a failed read, gives 0, which
  // matches no sampling frequency later.
  double Float(const Element& e) const {
    uint8_t b[8] = {};
    const uint64_t n = e.end - e.at;
    if ((n != 4 && n != 8) || read_(e.at, b, size_t(n)) != n) return 0;
    if (n == 4) {
      const uint32_t bits = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    uint64_t bits = 0;
    for (uint8_t x : b) bits = bits << 8 | x;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // Cuts the text at `longest` bytes and again at the first zero byte, since Matroska strings may
  // be padded with zeros that would spoil the comparisons.
  std::string Text(const Element& e, size_t longest) const {
    const uint64_t n = std::min<uint64_t>(e.end - e.at, longest);
    std::string s(size_t(n), '\0');
    if (n && read_(e.at, reinterpret_cast<uint8_t*>(s.data()), size_t(n)) != n) return {};
    s.resize(std::strlen(s.c_str()));
    return s;
  }

  // The first doc type found decides; a header without one, or with a child that does not fit, is
  // refused.
  bool IsMatroska(const Element& ebml) const {
    Element e;
    for (uint64_t at = ebml.at; at < ebml.end && ReadElement(at, ebml.end, &e) && !e.unknownSize; at = e.end) {
      if (e.id == kMkvDocType) {
        const std::string type = Text(e, kMkvLongestText);
        return type == "matroska" || type == "webm";
      }
    }
    return false;
  }

  // The first audio track (the first sound stream the system's source
  // lists) when its codec is AAC: its number and configuration. False when
  // it names a codec delay or encodings, or its configuration is none ADTS
  // carries; true with number 0 when the first audio track is not AAC.
  bool ReadTracks(const Element& tracks, uint64_t* number, QzMp4AacTrack* track) const {
    *number = 0;
    Element entry;
    // Entries are taken in file order and the loop ends at the first sound track, whatever its
    // codec, so a later AAC track is not picked instead.
    for (uint64_t at = tracks.at; at < tracks.end; at = entry.end) {
      if (!ReadElement(at, tracks.end, &entry) || entry.unknownSize) return false;
      if (entry.id != kMkvTrackEntry) continue;
      uint64_t trackNumber = 0, type = 0, channels = 0;
      double frequency = 0;
      std::string codec;
      uint8_t config[kMkvLongestPrivate] = {};
      size_t configBytes = 0;
      bool delayed = false, encoded = false;
      Element e;
      // The children of an entry may come in any order, so they are all gathered first and judged
      // after the loop.
      for (uint64_t in = entry.at; in < entry.end; in = e.end) {
        if (!ReadElement(in, entry.end, &e) || e.unknownSize) return false;
        if (e.id == kMkvTrackNumber) trackNumber = Unsigned(e);
        else if (e.id == kMkvTrackType) type = Unsigned(e);
        else if (e.id == kMkvCodecId) codec = Text(e, kMkvLongestText);
        else if (e.id == kMkvCodecDelay) delayed = Unsigned(e) != 0;
        else if (e.id == kMkvContentEncodings) encoded = true;
        else if (e.id == kMkvCodecPrivate) {
          configBytes = size_t(std::min<uint64_t>(e.end - e.at, kMkvLongestPrivate));
          if (read_(e.at, config, configBytes) != configBytes) return false;
        } else if (e.id == kMkvAudio) {
          Element a;
          for (uint64_t ain = e.at; ain < e.end; ain = a.end) {
            if (!ReadElement(ain, e.end, &a) || a.unknownSize) return false;
            if (a.id == kMkvSamplingFrequency) frequency = Float(a);
            else if (a.id == kMkvChannels) channels = Unsigned(a);
          }
        }
      }
      if (type != kMkvAudioTrack) continue;
      // Returns true with `number` still 0, which the walk then turns into a refusal. The test is
      // on the prefix, so it takes both the plain id and those that go on to name a profile.
      if (codec.rfind("A_AAC", 0) != 0) return true;  // the first sound track is not AAC
      // Track number 0 is refused as well, because 0 stands for no track found in the rest of the
      // walk.
      if (delayed || encoded || trackNumber == 0) return false;
      QzMp4AacTrack found;
      // The two bytes hold 5 bits of object type, 4 of frequency index and 4 of channel
      // configuration. For 0x12 0x10 that is 0x12 >> 3 = 2 (LC), (2 << 1 | 0) = 4 (44100 Hz) and
      // 0x10 >> 3 = 2 (stereo).
      if (configBytes >= 2) {
        found.objectType = config[0] >> 3;
        found.frequencyIndex = uint32_t(config[0] & 0x07) << 1 | config[1] >> 7;
        found.channelConfig = (config[1] >> 3) & 0x0F;
      } else {
        // The configuration the codec id names, without a private record.
        const struct {
          const char* suffix;
          uint32_t objectType;
        } kinds[] = {{"/MAIN", 1}, {"/LC", 2}, {"/SSR", 3}, {"/LTP", 4}};
        // Only the end of the codec id is compared, so "A_AAC/MPEG4/LC" gives object type 2.
        for (const auto& k : kinds) {
          const size_t n = std::strlen(k.suffix);
          if (codec.size() > n && codec.compare(codec.size() - n, n, k.suffix) == 0) found.objectType = k.objectType;
        }
        // The index is held plus one during the search so that 0 can mean no match, as index 0 is
        // itself a real frequency; the one is taken off again below. The match is exact, so a
        // frequency outside the table refuses the track.
        for (uint32_t i = 0; QzAac_FrequencyOfIndex(i) != 0; ++i)
          if (double(QzAac_FrequencyOfIndex(i)) == frequency) found.frequencyIndex = i + 1;
        if (found.frequencyIndex == 0) return false;
        --found.frequencyIndex;
        // Capped before it is narrowed, so that a huge count cannot wrap to a valid one; anything
        // above 7 becomes 8 and fails the range test below.
        found.channelConfig = uint32_t(std::min<uint64_t>(channels, kMkvLastChannelConfig + 1));
      }
      // Both ways of finding the configuration pass this test. A record that opens with object
      // type 5, explicit SBR, is refused here, as is one that spells out its frequency in place of
      // an index.
      if (found.objectType < 1 || found.objectType > 4 || found.objectType == kMkvExplicitObjectType ||
          found.frequencyIndex == kMkvExplicitFrequency || QzAac_FrequencyOfIndex(found.frequencyIndex) == 0 ||
          found.channelConfig < 1 || found.channelConfig > kMkvLastChannelConfig) {
        return false;
      }
      found.sampleRate = QzAac_FrequencyOfIndex(found.frequencyIndex);
      *track = std::move(found);
      *number = trackNumber;
      return true;
    }
    return true;
  }

  // The frames of a block (its data from `at` to `end`) when it is of the track.
  bool ReadBlock(uint64_t at, uint64_t end, uint64_t number, QzMp4AacTrack* track) const {
    // A block opens with its track number, coded like a size, then two bytes of time code and one
    // of flags. Blocks of other tracks succeed with nothing added, so film and sound can be
    // interleaved.
    uint64_t blockTrack = 0;
    size_t n = 0;
    if (!Number(at, kMkvLongestSize, false, &blockTrack, &n, nullptr)) return false;
    if (blockTrack != number) return true;
    at += n + 2;  // the track number and the time code
    uint8_t flags = 0;
    if (!Byte(at++, &flags) || at > end) return false;
    // Bits 1 and 2 of the flags: 0x02 gives 1 (Xiph), 0x04 gives 2 (fixed) and 0x06 gives 3
    // (EBML).
    const uint32_t lacing = (flags >> 1) & 0x03;
    // The lace count is one byte holding the count less one, so 256 frames is the most a block can
    // have.
    uint64_t sizes[256];
    size_t count = 1;
    if (lacing != 0) {
      uint8_t laced = 0;
      if (!Byte(at++, &laced)) return false;
      count = size_t(laced) + 1;
      if (lacing == kMkvLacingXiph) {
        // A size is the sum of its bytes up to and including the first that is not 255: 255, 255,
        // 10 makes 520, and 255, 0 makes 255. The last frame's size is not stored in any lacing
        // and follows from what remains.
        for (size_t i = 0; i + 1 < count; ++i) {
          sizes[i] = 0;
          uint8_t b = 0xFF;
          while (b == 0xFF) {
            if (at >= end || !Byte(at++, &b)) return false;
            sizes[i] += b;
          }
        }
      } else if (lacing == kMkvLacingEbml) {
        uint64_t first = 0;
        if (!Number(at, kMkvLongestSize, false, &first, &n, nullptr)) return false;
        at += n;
        sizes[0] = first;
        for (size_t i = 1; i + 1 < count; ++i) {
          uint64_t raw = 0;
          if (!Number(at, kMkvLongestSize, false, &raw, &n, nullptr)) return false;
          at += n;
          // Sizes after the first are signed differences, stored with a bias that depends on their
          // length. In one byte the bias is 2^6 - 1 = 63, so 0xBE holds 62 and means -1: after a
          // frame of 400 bytes comes one of 399.
          const int64_t bias = (int64_t(1) << (7 * n - 1)) - 1;
          const int64_t next = int64_t(sizes[i - 1]) + (int64_t(raw) - bias);
          if (next < 0) return false;
          sizes[i] = uint64_t(next);
        }
      }
    }
    // Without this, lace sizes running past the block would make the unsigned subtraction below
    // wrap to a huge remainder.
    if (at > end) return false;
    uint64_t rest = end - at;
    if (lacing == kMkvLacingFixed) {
      // Fixed lacing stores no sizes: 300 bytes in 3 frames are 100 each, and a remainder means
      // the block is damaged.
      if (rest % count) return false;
      for (size_t i = 0; i < count; ++i) sizes[i] = rest / count;
    } else {
      for (size_t i = 0; i + 1 < count; ++i) {
        // Takes each listed size off the remainder, so the frames together cannot exceed the
        // block. A block without lacing skips the loop and is one frame of all that is left.
        if (sizes[i] > rest) return false;
        rest -= sizes[i];
      }
      sizes[count - 1] = rest;
    }
    for (size_t i = 0; i < count; ++i) {
      // Zero is refused because a frame without bytes cannot be decoded, and the cursor that reads
      // these frames uses empty input to mean a drain. Places and sizes are appended in pairs, so
      // both lists keep the same length.
      if (sizes[i] == 0 || sizes[i] > kMkvMaxFrameBytes || track->sizes.size() >= kMkvMaxFrames) return false;
      track->offsets.push_back(at);
      track->sizes.push_back(uint32_t(sizes[i]));
      at += sizes[i];
    }
    return true;
  }

  // The ids that can follow a cluster inside a segment. None of them occurs within a cluster, so
  // meeting one ends a cluster whose size is unknown.
  static bool IsSegmentLevel(uint32_t id) {
    return id == kMkvCluster || id == kMkvSeekHead || id == kMkvInfo || id == kMkvTracks || id == kMkvCues ||
           id == kMkvChapters || id == kMkvTags || id == kMkvAttachments;
  }

  bool Walk(QzMp4AacTrack* track) const {
    Element ebml, segment;
    if (!ReadElement(0, size_, &ebml) || ebml.id != kMkvEbml || ebml.unknownSize || !IsMatroska(ebml)) return false;
    // A segment of unknown size, as live recordings write it, is accepted and runs to the end of
    // the file.
    if (!ReadElement(ebml.end, size_, &segment) || segment.id != kMkvSegment) return false;
    uint64_t number = 0;
    QzMp4AacTrack found;
    Element e;
    for (uint64_t at = segment.at; at < segment.end; at = e.end) {
      if (!ReadElement(at, segment.end, &e)) break;  // what follows is cut short or is not the file's
      if (e.id == kMkvTracks) {
        if (e.unknownSize || !ReadTracks(e, &number, &found)) return false;
        // The first sound track is not AAC, or there is none.
        if (number == 0) return false;
      } else if (e.id == kMkvCluster) {
        if (number == 0) return false;  // frames before the tracks they belong to
        Element c;
        uint64_t in = e.at;
        for (; in < e.end; in = c.end) {
          if (!ReadElement(in, e.end, &c)) break;
          // Tested before the child's own unknown size, because the next cluster may well be of
          // unknown size too and must end this one, not refuse the file.
          if (e.unknownSize && IsSegmentLevel(c.id)) break;  // the next cluster, or what follows them
          if (c.unknownSize) return false;
          // Appending frames may run out of memory; that refuses the track instead of letting the
          // exception leave the walk.
          try {
            if (c.id == kMkvSimpleBlock) {
              if (!ReadBlock(c.at, c.end, number, &found)) return false;
            } else if (c.id == kMkvBlockGroup) {
              Element b;
              for (uint64_t g = c.at; g < c.end; g = b.end) {
                if (!ReadElement(g, c.end, &b) || b.unknownSize) return false;
                if (b.id == kMkvBlock && !ReadBlock(b.at, b.end, number, &found)) return false;
              }
            }
          } catch (const std::bad_alloc&) {
            return false;
          }
        }
        // Moves the end back to the element that stopped the inner loop, so the outer loop goes on
        // from there. For a cluster of known size, stopping early means a child that does not fit,
        // and the frames gathered so far are kept.
        if (e.unknownSize) e.end = in;
        else if (in < e.end) break;  // a cluster cut short ends the file
      } else if (e.unknownSize) {
        return false;
      }
    }
    if (number == 0 || found.sizes.empty()) return false;
    // The walk reads neither priming nor a duration from the file, so none is stated.
    found.leadingSamples = 0;
    found.lengthSamples = -1;
    *track = std::move(found);
    return true;
  }

 private:
  // Held by reference: the reader must outlive the walker, which holds because a walker lives only
  // for the one call that makes it.
  const QzAdtsReadAt& read_;
  uint64_t size_;
};

}  // namespace

bool QzMatroska_ParseAacTrack(const QzAdtsReadAt& read, uint64_t size, QzMp4AacTrack* track) {
  // The other two entries also end here, so a null `track` is caught for them too.
  if (!read || !track) return false;
  return Walker(read, size).Walk(track);
}

bool QzMatroska_ParseAacTrack(const uint8_t* data, size_t size, QzMp4AacTrack* track) {
  return QzAacWalk_Bytes(data, size, [track](const QzAdtsReadAt& read, uint64_t bytes) {
    return QzMatroska_ParseAacTrack(read, bytes, track);
  });
}

bool QzMatroska_ReadAacTrack(const wchar_t* path, QzMp4AacTrack* track) {
  return QzAacWalk_File(path, kMkvWindowBytes, [track](const QzAdtsReadAt& read, uint64_t bytes) {
    return QzMatroska_ParseAacTrack(read, bytes, track);
  });
}
