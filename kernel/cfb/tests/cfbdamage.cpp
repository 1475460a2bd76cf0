/*
 * Spoils a valid compound file in one to three seeded rounds. Each round draws a kind of damage, a
 * sector and a directory entry, then overwrites a field found through the header. Get32 and Set32
 * do the little-endian access and check no bounds, so the input must be a whole file with at least
 * one sector after the header.
 */
#include "kernel/cfb/tests/cfbdamage.h"

#include <random>

#include "kernel/cfb/cfbformat.h"

namespace cfbtest {
namespace {

uint32_t CfbDamageGet32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned first, so shifting it by 24 cannot reach an int's sign
  // bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void CfbDamageSet32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void Damage(std::vector<uint8_t>* b, uint32_t seed, uint32_t shift) {
  std::mt19937 random(seed);
  const size_t ss = size_t{1} << shift;
  const uint32_t sectors = static_cast<uint32_t>(b->size() / ss - 1);
  // Both positions are taken once, before any damage, so a round that ruins the header does not
  // mislead the next one.
  const size_t fatAt = (static_cast<size_t>(CfbDamageGet32(*b, cfb::kOffDifat)) + 1) * ss;
  const size_t dirAt = (static_cast<size_t>(CfbDamageGet32(*b, cfb::kOffFirstDirSector)) + 1) * ss;
  const uint32_t entries = static_cast<uint32_t>(ss / cfb::kEntryBytes);
  for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
    // These draws happen in every round, used or not; adding or moving one changes what each seed
    // does.
    const uint32_t pick = random() % 100;
    const uint32_t sector = random() % sectors;
    const size_t entry = dirAt + (random() % entries) * cfb::kEntryBytes;
    if (pick < 20) {  // an allocation entry flipped
      const size_t at = fatAt + (random() % (ss / 4)) * 4;
      CfbDamageSet32(b, at, CfbDamageGet32(*b, at) ^ (1u << (random() % 32)));
    } else if (pick < 35) {  // a chain made into a cycle
      // The entry now points to itself or an earlier sector: sector 5 gets 0 to 5.
      CfbDamageSet32(b, fatAt + 4 * sector, random() % (sector + 1));
    } else if (pick < 50) {  // a directory size past the end
      CfbDamageSet32(b, entry + cfb::kEntSize, static_cast<uint32_t>(b->size() + random() % 100000));
    } else if (pick < 65) {  // sector numbers out of range
      const uint32_t fields[] = {cfb::kOffFirstDirSector, cfb::kOffFirstMiniFat, cfb::kOffDifat, cfb::kOffFatSectorCount,
                                 cfb::kOffMiniFatCount};
      // Valid numbers end at sectors - 1, so with 100 sectors this writes 100 to 1099.
      CfbDamageSet32(b, fields[random() % 5], sectors + random() % 1000);
    } else if (pick < 80) {  // a directory link or start moved
      const uint32_t fields[] = {cfb::kEntLeft, cfb::kEntRight, cfb::kEntChild, cfb::kEntStart};
      CfbDamageSet32(b, entry + fields[random() % 4], random() % (entries * 4));
    } else if (pick < 90) {  // a name length or kind
      (*b)[entry + cfb::kEntNameLength] = static_cast<uint8_t>(random());
      (*b)[entry + cfb::kEntType] = static_cast<uint8_t>(random() % 7);
    } else {  // any byte
      (*b)[random() % b->size()] = static_cast<uint8_t>(random());
    }
  }
}

}  // namespace cfbtest
