// Seeded structural damage to a compound file's bytes, for the tests of what
// reads compound files: one to three of an allocation entry flipped, a chain
// made into a cycle, a directory size past the end, a header sector number
// out of range, a directory link or start moved, a name length or kind, any
// byte. The same seed gives the same damage.
#pragma once

#include <cstdint>
#include <vector>

namespace cfbtest {

// `shift` is the file's sector shift (9 or 12).
void Damage(std::vector<uint8_t>* bytes, uint32_t seed, uint32_t shift);

}  // namespace cfbtest
