// The two packets of a DVD navigation pack: what the writers write the
// readers give back, field by field, with the bytes at their places; a
// reserved field that is not as required is refused and the skipped parts
// are not looked at; seeded damage to written packets is read as the bytes
// say or refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "disc/mpeg/navigationpackets.h"
#include "disc/mpeg/tests/memorywriter.h"
#include "disc/mpeg/tests/streammutations.h"

namespace {

// Turns packets into bytes with Written and back with ReadBack, then flattens both the original
// and the reread packet with Fields, so that one list comparison covers the whole record.
// Hand-computed bytes at fixed offsets stand beside the round trip, because a mistake shared by
// writer and reader would cancel out in it. The damage test carries its own model of the format:
// ReservedWrong foretells the status from the bytes, and AsRewritten foretells what writing the
// reread packet gives. These models and the tables rely on literal offsets, so a change of packet
// layout has to be made in all of them.
std::vector<uint32_t> Fields(const MPEG_PCI_PACKET& p) {
  std::vector<uint32_t> f = {p.packAddress, p.category,    p.userOperations, p.vobuStart, p.vobuEnd,
                             p.sequenceEnd, p.cellElapsed};
  f.insert(f.end(), p.angleAddresses, p.angleAddresses + MPEG_PCI_PACKET::kAngles);
  f.insert(f.end(), {p.highlightStatus, p.highlightStart, p.highlightEnd, p.selectionEnd, p.buttonMode,
                     p.buttonOffset, p.buttons, p.numericButtons, p.forcedSelected, p.forcedActivated});
  // The tables go in as selection 0, action 0, selection 1 and so on; the order is free, since
  // both sides of a comparison pass through this function.
  for (int i = 0; i < 3; ++i)
    for (const MpegColourTable* t : {&p.selection[i], &p.action[i]}) {
      f.insert(f.end(), t->colour, t->colour + 4);
      f.insert(f.end(), t->contrast, t->contrast + 4);
    }
  for (const MpegButton& b : p.button) {
    f.insert(f.end(), {b.colourTable, b.startX, b.endX, b.startY, b.endY, uint32_t(b.notAutoAction), b.up, b.down,
                       b.left, b.right});
    f.insert(f.end(), b.command, b.command + 8);
  }
  return f;
}

// The seamless angle information is skipped on reading: it is not among them.
std::vector<uint32_t> Fields(const MPEG_DSI_PACKET& d) {
  std::vector<uint32_t> f = {d.clockReference, d.packAddress,   d.vobuEnd,       d.firstReference,
                             d.secondReference, d.thirdReference, d.vobId,         d.cellId,
                             d.cellElapsed,     d.seamlessCategory, d.unitEnd,     d.nextUnitStart,
                             d.nextUnitSize,    d.vobVideoStart,  d.vobVideoEnd};
  // Each table is an array of pairs and decays to a pointer to its rows, so table[i] is one pair
  // and the insert copies its two values.
  for (const auto* table : {d.audioStop, d.audioGap})
    for (int i = 0; i < MPEG_DSI_PACKET::kAudio; ++i) f.insert(f.end(), table[i], table[i] + 2);
  f.insert(f.end(), d.search, d.search + MPEG_DSI_PACKET::kSearch);
  f.insert(f.end(), d.audioSync, d.audioSync + MPEG_DSI_PACKET::kAudio);
  f.insert(f.end(), d.subPictureSync, d.subPictureSync + MPEG_DSI_PACKET::kSubPictures);
  return f;
}

// These overloads give both packet kinds one name for writing and one for reading, so the
// templates below pick the library call from the packet's type.
HRESULT Write(CQzMpegWriteStreamBuffer* w, const MPEG_PCI_PACKET& p) { return Mpeg_WritePci(w, p); }
HRESULT Write(CQzMpegWriteStreamBuffer* w, const MPEG_DSI_PACKET& d) { return Mpeg_WriteDsi(w, d); }
HRESULT Read(CQzMpegReadStreamBuffer* b, MPEG_PCI_PACKET* p) { return Mpeg_ReadPci(b, p); }
HRESULT Read(CQzMpegReadStreamBuffer* b, MPEG_DSI_PACKET* d) { return Mpeg_ReadDsi(b, d); }

// The default 4,096 bytes of MemoryWriter hold either packet (979 or 1,017 bytes). The status is
// checked with EXPECT because an ASSERT cannot be used in a function that returns a value.
template <typename Packet>
std::vector<uint8_t> Written(const Packet& packet) {
  MemoryWriter out;
  EXPECT_EQ(Write(out.w.get(), packet), S_OK);
  return out.Bytes();
}

// Reads the bytes as a packet: the status, and on success its fields, the
// reader having taken every byte.
template <typename Packet>
HRESULT ReadBack(const std::vector<uint8_t>& bytes, Packet* packet) {
  auto in = std::make_unique<CQzMpegReadMemoryStream>(bytes.data(), bytes.size());
  const HRESULT hr = Read(in.get(), packet);
  // The position is compared on success alone, since a refused packet stops the reader part way.
  // For presentation control it must be 979 * 8 = 7,832 bits, so the reader has to step over the
  // parts it ignores too.
  if (hr == S_OK) {
    EXPECT_EQ(in->BitPosition(), uint64_t(bytes.size()) * 8);
  }
  return hr;
}

// Neighbouring fields get different values, so that two swapped fields or a wrong width change the
// bytes. Button 1, for example, has table 1, x 20 to 39 and y 10 to 19. Its first byte is the
// table's two bits and the top six bits of 20, 01 000001 = 0x41; the second is the low four bits
// of 20, two reserved zeros and the top two bits of 39, 0x40; the third is 0x27.
MPEG_PCI_PACKET EveryPciField() {
  MPEG_PCI_PACKET p;
  p.packAddress = 0x12345678, p.category = 0xBEEF, p.userOperations = 0x01FFFFFF, p.vobuStart = 90000;
  p.vobuEnd = 135000, p.sequenceEnd = 134999, p.cellElapsed = 0x00013065;
  for (int i = 0; i < MPEG_PCI_PACKET::kAngles; ++i) p.angleAddresses[i] = 0x100u * uint32_t(i + 1);
  p.highlightStatus = 2, p.highlightStart = 90000, p.highlightEnd = 180000, p.selectionEnd = 170000;
  p.buttonMode = 0x1234, p.buttonOffset = 3, p.buttons = 36, p.numericButtons = 9, p.forcedSelected = 4;
  p.forcedActivated = 5;
  for (uint8_t i = 0; i < 3; ++i) {
    // Index 3 of each array is written first: colours {0, 1, 2, 15} of selection 0 become 0xF2
    // 0x10, and contrasts {15, 14, 13, 0} become 0x0D 0xEF.
    p.selection[i] = {{i, uint8_t(i + 1), uint8_t(i + 2), 15}, {15, uint8_t(14 - i), 13, 0}};
    p.action[i] = {{uint8_t(9 - i), 8, 7, uint8_t(i)}, {1, 2, uint8_t(3 + i), 4}};
  }
  for (uint32_t b = 0; b < MPEG_PCI_PACKET::kButtons; ++b) {
    MpegButton& x = p.button[b];
    x.colourTable = b % 4, x.startX = b * 20, x.endX = b * 20 + 19, x.startY = b * 10, x.endY = b * 10 + 9;
    x.notAutoAction = b % 2 == 0;
    x.up = uint8_t(b + 1), x.down = uint8_t(b + 2), x.left = uint8_t(b + 3), x.right = uint8_t(b + 4);
    // The product wraps at a byte: the last command byte of the last button is 35 * 8 + 7 = 287,
    // stored as 31.
    for (uint32_t k = 0; k < 8; ++k) x.command[k] = uint8_t(b * 8 + k);
  }
  return p;
}

// An interleaved unit with no successor: the next unit's start and size are all ones instead of a
// distance and a count, and must come back unchanged.
MPEG_DSI_PACKET LastUnitDsi() {
  MPEG_DSI_PACKET d;
  d.seamlessCategory = 0x5000, d.unitEnd = 7, d.nextUnitStart = 0xFFFFFFFF, d.nextUnitSize = 0xFFFF;
  return d;
}

MPEG_DSI_PACKET EveryDsiField() {
  MPEG_DSI_PACKET d;
  d.clockReference = 0x0ABCDEF0, d.packAddress = 0x1000, d.vobuEnd = 50, d.firstReference = 3;
  d.secondReference = 7, d.thirdReference = 12, d.vobId = 0x0102, d.cellId = 9, d.cellElapsed = 0x00000125;
  d.seamlessCategory = 0x6000, d.unitEnd = 40, d.nextUnitStart = 81, d.nextUnitSize = 41;
  d.vobVideoStart = 90000, d.vobVideoEnd = 900000;
  // Entry 1 of the stop times is 1001 and 1002, so the third 32-bit word at byte 52 reads 0x03E9.
  // The gaps start 8 * 8 bytes later, at 116, with the value 5.
  for (uint32_t i = 0; i < MPEG_DSI_PACKET::kAudio; ++i)
    for (uint32_t j = 0; j < 2; ++j) d.audioStop[i][j] = 1000 * i + j + 1, d.audioGap[i][j] = 2000 * i + j + 5;
  // The reader skips these, so their sole check is the written bytes at 180: six per angle, a
  // 32-bit address and then a 16-bit size.
  for (uint32_t i = 0; i < MPEG_DSI_PACKET::kAngles; ++i) d.angles[i] = {0x200 + i, uint16_t(10 + i)};
  for (uint32_t k = 0; k < MPEG_DSI_PACKET::kSearch; ++k) d.search[k] = 0x80000000u | k;
  for (uint32_t i = 0; i < MPEG_DSI_PACKET::kAudio; ++i) d.audioSync[i] = uint16_t(0x100 + i);
  for (uint32_t i = 0; i < MPEG_DSI_PACKET::kSubPictures; ++i) d.subPictureSync[i] = 0x10000 + i;
  return d;
}

// Bytes expected at an offset counted from the packet's first field, without the PES header and
// the sub-stream byte that precede it in a navigation pack.
struct Spot {
  size_t offset;
  std::vector<uint8_t> bytes;
};

// One row for either packet kind: the type is hidden in `read`, which reads the bytes and flattens
// the result, while `fields` keeps the flattened original to compare with.
struct RoundTripCase {
  std::string name;
  size_t size;
  std::vector<uint8_t> bytes;
  std::vector<Spot> spots;
  std::function<HRESULT(const std::vector<uint8_t>&, std::vector<uint32_t>*)> read;
  std::vector<uint32_t> fields;
};

// The packet is written while the table is being built. The lambda captures nothing and knows the
// type from the template, so a row stays valid after `packet` is gone.
template <typename Packet>
RoundTripCase Case(const char* name, const Packet& packet, size_t size, std::vector<Spot> spots) {
  return {name,
          size,
          Written(packet),
          std::move(spots),
          [](const std::vector<uint8_t>& bytes, std::vector<uint32_t>* fields) {
            Packet back;
            const HRESULT hr = ReadBack(bytes, &back);
            *fields = Fields(back);
            return hr;
          },
          Fields(packet)};
}

TEST(MpegNavigationPackets, ReadBackWhatTheWritersWroteWithTheFieldsInPlace) {
  // The offsets follow from the field sizes. Buttons start at 142 and take 18 bytes each, so
  // button 1 is at 160 and the last of 36 ends at 789. In data search, the 42 search words start
  // at 234, so the last is at 234 + 41 * 4 = 398 and the sound entries follow at 402.
  const std::vector<RoundTripCase> cases = {
      // A reset record: every button's auto-action mode 0, so all zeros.
      Case("reset presentation control", MPEG_PCI_PACKET(), 979, {{0, std::vector<uint8_t>(979, 0)}}),
      Case("every presentation control field", EveryPciField(), 979,
           {{0, {0x12, 0x34, 0x56, 0x78, 0xBE, 0xEF, 0, 0, 0x01, 0xFF, 0xFF, 0xFF}},
            {28, std::vector<uint8_t>(32, 0)},
            {60, {0, 0, 1, 0, 0, 0, 2, 0}},
            {96, {0, 2}},
            {110, {0x12, 0x34, 3, 36, 9, 0, 4, 5}},
            {118, {0xF2, 0x10, 0x0D, 0xEF}},  // emphasis 2, emphasis 1, pattern, background; then contrasts
            {160, {0x41, 0x40, 0x27, 0x40, 0xA0, 0x13, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15}},  // button 1
            {789, {uint8_t(35 * 8 + 7)}},
            {790, std::vector<uint8_t>(189, 0)}}),
      Case("reset data search", MPEG_DSI_PACKET(), 1017, {{24, {0, 1, 0, 1}}}),
      Case("last interleaved unit", LastUnitDsi(), 1017,
           {{32, {0x50, 0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}),
      Case("every data search field", EveryDsiField(), 1017,
           {{0, {0x0A, 0xBC, 0xDE, 0xF0, 0, 0, 0x10, 0}},
            {24, {0x01, 0x02, 0, 9}},
            {32, {0x60, 0x00, 0, 0, 0, 40, 0, 0, 0, 81, 0, 41}},
            {52, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0x03, 0xE9}},
            {116, {0, 0, 0, 5}},
            {180, {0, 0, 2, 0, 0, 10, 0, 0, 2, 1, 0, 11}},
            {234, {0x80, 0, 0, 0, 0x80, 0, 0, 1}},
            {398, {0x80, 0, 0, 41, 0x01, 0x00}},
            {418, {0, 1, 0, 0}},
            {542, {0, 1, 0, 31}},
            {546, std::vector<uint8_t>(471, 0)}}),
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This must stop the test on a wrong size, because the spots below index the bytes without a
    // bounds check.
    ASSERT_EQ(c.bytes.size(), c.size);
    for (const Spot& s : c.spots)
      EXPECT_EQ(std::vector<uint8_t>(c.bytes.begin() + long(s.offset), c.bytes.begin() + long(s.offset + s.bytes.size())),
                s.bytes)
          << "at byte " << s.offset;
    std::vector<uint32_t> back;
    ASSERT_EQ(c.read(c.bytes, &back), S_OK);
    EXPECT_EQ(back, c.fields);
  }
}

enum class Kind { kPci, kDsi };

HRESULT ReadAs(Kind kind, const std::vector<uint8_t>& bytes) {
  MPEG_PCI_PACKET pci;
  MPEG_DSI_PACKET dsi;
  return kind == Kind::kPci ? ReadBack(bytes, &pci) : ReadBack(bytes, &dsi);
}

TEST(MpegNavigationPackets, ReservedFieldsNotAsRequiredAreRefusedAndSkippedPartsIgnored) {
  // A value no offset can have, marking the rows that remove the last byte instead of changing
  // one.
  constexpr size_t kDropLast = ~size_t(0);
  struct Change {
    const char* name;
    Kind kind;
    size_t offset;
    uint8_t value;
    HRESULT expected;
  };
  // The rows pair each refused byte with ignored ones. Byte 26 is the odd one: 1 is accepted and 2
  // is not. The short rows show that ignored parts must still be present, as the missing byte lies
  // in the skipped tail yet gives an end-of-data status.
  const Change changes[] = {
      {"reserved word after the category", Kind::kPci, 6, 0x01, MPEG_E_BAD_SYNTAX},
      {"its low byte", Kind::kPci, 7, 0x80, MPEG_E_BAD_SYNTAX},
      {"first recording code byte", Kind::kPci, 28, 0x01, MPEG_E_BAD_SYNTAX},
      {"last recording code byte", Kind::kPci, 59, 0x40, MPEG_E_BAD_SYNTAX},
      {"byte after the numerically selectable buttons", Kind::kPci, 115, 0x01, MPEG_E_BAD_SYNTAX},
      {"recording information", Kind::kPci, 900, 0xFF, S_OK},
      {"presentation control one byte short", Kind::kPci, kDropLast, 0, MPEG_E_END_OF_DATA},
      {"reserved byte after the VOB id at 1", Kind::kDsi, 26, 0x01, S_OK},
      {"reserved byte after the VOB id at 2", Kind::kDsi, 26, 0x02, MPEG_E_BAD_SYNTAX},
      {"reserved byte after the VOB id at 0xFF", Kind::kDsi, 26, 0xFF, MPEG_E_BAD_SYNTAX},
      {"seamless angle information", Kind::kDsi, 200, 0xFF, S_OK},
      {"reserved bytes at the end", Kind::kDsi, 1016, 0x7F, S_OK},
      {"data search one byte short", Kind::kDsi, kDropLast, 0, MPEG_E_END_OF_DATA},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Each row starts from a fresh packet, so its status comes from its own change alone.
    std::vector<uint8_t> bytes = c.kind == Kind::kPci ? Written(EveryPciField()) : Written(EveryDsiField());
    if (c.offset == kDropLast)
      bytes.pop_back();
    else
      bytes[c.offset] = c.value;
    EXPECT_EQ(ReadAs(c.kind, bytes), c.expected);
  }
}

// Foretells a refusal from the bytes alone, without the reader. It indexes up to byte 115
// unchecked and therefore needs a packet of full length.
bool ReservedWrong(Kind kind, const std::vector<uint8_t>& b) {
  if (kind == Kind::kDsi) return b[26] > 1;
  for (size_t i : {size_t(6), size_t(7), size_t(115)})
    if (b[i]) return true;
  for (size_t i = 28; i < 60; ++i)
    if (b[i]) return true;
  return false;
}

// The bytes the writer gives for what the reader took from `b`: the skipped
// parts and reserved bits as zeros, an auto-action mode other than 0 and 1
// as 0 (it leaves the record's flag as reset).
std::vector<uint8_t> AsRewritten(Kind kind, std::vector<uint8_t> b) {
  auto zero = [&b](size_t from, size_t to) { std::fill(b.begin() + long(from), b.begin() + long(to), 0); };
  if (kind == Kind::kDsi) {
    // The reader accepts 0 or 1 here but the record has no field for it, so the writer always puts
    // 0.
    b[26] = 0;
    zero(180, 234);
    zero(546, 1017);
    return b;
  }
  // Visits the 36 button records: 142 + 36 * 18 = 790, where the skipped tail begins.
  for (size_t at = 142; at < 790; at += 18) {
    // Bits 2 and 3 lie between the low four bits of a start coordinate and the top two of the end
    // coordinate. They are reserved, once for x and once for y.
    b[at + 1] &= 0xF3, b[at + 4] &= 0xF3;
    // The top two bits are the auto-action mode: 0x95 (mode 2) is rewritten as 0x15, while 0x55
    // (mode 1) stays.
    if (b[at + 3] >> 6 >= 2) b[at + 3] &= 0x3F;
  }
  zero(790, 979);
  return b;
}

// Seeded damage (bytes changed, bits flipped, truncation) to written packets:
// a whole packet reads as its bytes say unless a reserved field is wrong,
// and a cut one never reads.
TEST(MpegNavigationPacketMutations, DamagedPacketsReadAsTheirBytesSayOrAreRefused) {
  const std::vector<std::pair<Kind, std::vector<uint8_t>>> sources = {
      {Kind::kPci, Written(EveryPciField())},
      {Kind::kPci, Written(MPEG_PCI_PACKET())},
      {Kind::kDsi, Written(EveryDsiField())},
      {Kind::kDsi, Written(LastUnitDsi())},
  };
  constexpr int kMutationsPerSeed = 1500;
  for (unsigned seed : {31u, 32u, 33u}) {
    // The generator runs on through a seed's mutations, so repeating mutation m means running that
    // seed from its start.
    std::mt19937 random(seed);
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      StreamDamage damage;
      damage.kinds = 3;  // no start codes: the packets hold none to find
      const auto& [kind, source] = sources[size_t(random()) % sources.size()];
      const std::vector<uint8_t> bytes = DamagedCopy(random, source, damage);
      SCOPED_TRACE("seed " + std::to_string(seed) + " mutation " + std::to_string(m));
      MPEG_PCI_PACKET pci;
      MPEG_DSI_PACKET dsi;
      const HRESULT hr = kind == Kind::kPci ? ReadBack(bytes, &pci) : ReadBack(bytes, &dsi);
      ASSERT_TRUE(IsMpegLibraryStatus(hr)) << std::hex << hr;
      // A cut packet may fail by its end or by a reserved byte damaged before the cut, so any
      // failure will do. Leaving the round here also keeps ReservedWrong from indexing past the
      // end.
      if (bytes.size() < source.size()) {
        ASSERT_NE(hr, S_OK) << bytes.size() << " bytes";
        continue;
      }
      ASSERT_EQ(hr, ReservedWrong(kind, bytes) ? MPEG_E_BAD_SYNTAX : S_OK);
      if (hr != S_OK) continue;
      // Comparing rewritten bytes, not fields, shows a damaged value that was misread: whatever
      // AsRewritten does not clear must survive unchanged.
      ASSERT_EQ(kind == Kind::kPci ? Written(pci) : Written(dsi), AsRewritten(kind, bytes));
    }
  }
}

}  // namespace
