/*
 * Checks the SHA-1 key object against known digests and against itself. A key takes bytes while
 * open, and asking for its digest finishes it; after that, input counts only once the key is
 * reopened. Printing a key asks for its digest, so each comparison of printed keys also closes
 * them. The remaining tests cover copying, comparing and feeding one key into another, and the
 * large table of inputs comes from a fixture folder named by an environment variable.
 */
#include "video/sha1hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The digest as printed: each little-endian word of the key in big-endian order.
std::string Printed(IHash* key) {
  uint32_t length = 0;
  const BYTE* digest = key->GetDigest(&length);
  EXPECT_EQ(length, 20u);
  std::string text;
  // Two hex digits and the terminator.
  char part[3];
  for (int word = 0; word < 5; ++word)
    for (int byte = 3; byte >= 0; --byte) {
      // Bytes 3 to 0 of each word: the stored EE A3 39 DA prints as "da39a3ee".
      snprintf(part, sizeof(part), "%02x", digest[4 * word + byte]);
      text += part;
    }
  return text;
}

// Owns the reference from IHash_CreateSHA1. The conversion lets a Key be passed where another key
// is expected, as in Compare, Reset and AddHash.
struct Key {
  IHash* key = IHash_CreateSHA1();
  ~Key() { key->Release(); }
  IHash* operator->() const { return key; }
  operator IHash*() const { return key; }
};

// Returns an empty path when the variable is not set, which the caller turns into a skipped test.
std::wstring FixtureFolder() {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_VIDEO_FIXTURES", dir, MAX_PATH)) return {};
  return dir;
}

// A missing file, an empty one and a short read all give an empty vector, so the caller has to
// tell the file that is meant to be empty by its name.
std::vector<uint8_t> ReadFile(const std::wstring& path) {
  std::vector<uint8_t> data;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return data;
  _fseeki64(f, 0, SEEK_END);
  data.resize(static_cast<size_t>(_ftelli64(f)));
  _fseeki64(f, 0, SEEK_SET);
  if (!data.empty() && fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
  fclose(f);
  return data;
}

TEST(Sha1, DigestsMatchSha1sumOverATableOfInputsFedInRandomPieces) {
  const std::wstring folder = FixtureFolder();
  if (folder.empty()) GTEST_SKIP() << "TAVRO_VIDEO_FIXTURES is not set (ctest makes the fixtures)";
  FILE* table = _wfopen((folder + L"\\digests.txt").c_str(), L"r");
  ASSERT_NE(table, nullptr);
  char expected[64], name[128];
  int cases = 0;
  // The widths are one below the buffer sizes to leave room for the terminator.
  while (fscanf(table, "%63s %127s", expected, name) == 2) {
    const std::string file = name;
    const std::vector<uint8_t> data = ReadFile(folder + L"\\" + std::wstring(file.begin(), file.end()));
    ASSERT_TRUE(data.size() > 0 || file == "empty.bin") << file;
    // Fixed seeds cut the input in the same places on each run, so a failure can be repeated.
    for (uint32_t seed : {1u, 2u, 3u}) {
      std::mt19937 random(seed);
      Key key;
      for (size_t at = 0; at < data.size();) {
        // Pieces are 0 to 199 bytes long, so they start and end anywhere in SHA-1's 64-byte
        // blocks. A piece of 0 adds an empty call and the loop simply draws again.
        const size_t piece = std::min<size_t>(data.size() - at, random() % 200);
        key->AddBytes(data.data() + at, static_cast<uint32_t>(piece));
        at += piece;
      }
      EXPECT_EQ(Printed(key), expected) << file << " seed " << seed;
    }
    ++cases;
  }
  fclose(table);
  // Keeps a cut-off or unreadable table from passing after only a few cases.
  EXPECT_GE(cases, 19);
}

TEST(Sha1, TheEmptyDigestIsStoredAsLittleEndianWords) {
  Key key;
  EXPECT_TRUE(key->IsOpen());
  uint32_t length = 0;
  const BYTE* digest = key->GetDigest(&length);
  ASSERT_EQ(length, 20u);
  const BYTE first[4] = {0xEE, 0xA3, 0x39, 0xDA};
  EXPECT_EQ(std::memcmp(digest, first, 4), 0);
  EXPECT_FALSE(key->IsOpen());
  EXPECT_EQ(Printed(key), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, PublishedVectors) {
  struct Case {
    const char* text;
    int repeat;
    const char* digest;
  };
  // The lengths exercise the padding: 3 bytes fit one block with it, 56 bytes leave no room for
  // the length field and need a second block, and 10 x 64 bytes end exactly on a block boundary.
  const Case cases[] = {
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"0123456701234567012345670123456701234567012345670123456701234567", 10,
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  for (const Case& c : cases) {
    Key key;
    for (int i = 0; i < c.repeat; ++i) key->AddBytes(c.text, static_cast<uint32_t>(std::strlen(c.text)));
    EXPECT_EQ(Printed(key), c.digest) << c.text;
  }
}

TEST(Sha1, AnOpenKeyDiffersFromItsFinishedCopy) {
  Key open, finished;
  open->AddBytes("frame", 5);
  // Reset copies the state of the other key, so both hold the same input and differ only in being
  // finished.
  finished->Reset(open);
  finished->GetDigest(nullptr);
  // Compare gives 0 for equal and 1 for different; a null key counts as different.
  EXPECT_EQ(open->Compare(finished), 1);
  open->GetDigest(nullptr);
  EXPECT_EQ(open->Compare(finished), 0);
  EXPECT_EQ(finished->Compare(open), 0);
  EXPECT_EQ(open->Compare(nullptr), 1);
}

TEST(Sha1, ContinuingFromACopyEqualsFeedingTheWholeInput) {
  Key whole, prefix, continued;
  whole->AddBytes("layer state:", 12);
  whole->AddBytes("0123456789", 10);
  prefix->AddBytes("layer state:", 12);
  // Copies a message in progress, so a shared prefix needs hashing only once before different
  // endings are added.
  continued->Reset(prefix);
  continued->AddBytes("0123456789", 10);
  EXPECT_EQ(Printed(continued), Printed(whole));
  // The copied-from key is unchanged and goes on on its own.
  prefix->AddBytes("X", 1);
  EXPECT_NE(Printed(prefix), Printed(whole));
  // Reset to null is the empty message again.
  continued->Reset(nullptr);
  EXPECT_EQ(Printed(continued), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, InputAfterTheDigestCorruptsTheKeyUnlessReopened) {
  Key key, reference;
  key->AddBytes("abc", 3);
  const std::string digest = Printed(key);
  key->AddBytes("more", 4);  // ignored: the key is corrupted
  EXPECT_EQ(Printed(key), digest);
  EXPECT_FALSE(key->IsOpen());
  // Reopened, input is hashed on top of the finished words.
  Key reopened;
  reopened->AddBytes("abc", 3);
  reopened->GetDigest(nullptr);
  reopened->Reopen();
  EXPECT_TRUE(reopened->IsOpen());
  reopened->AddBytes("more", 4);
  const std::string onTop = Printed(reopened);
  EXPECT_NE(onTop, digest);
  Key again;
  again->AddBytes("abc", 3);
  again->GetDigest(nullptr);
  again->Reopen();
  // The same four bytes in two pieces must give the same digest, so a reopened key buffers partial
  // input as a new one does.
  again->AddBytes("mo", 2);
  again->AddBytes("re", 2);
  EXPECT_EQ(Printed(again), onTop);
  // Zero bytes change nothing, even on a finished key.
  reference->AddBytes("abc", 3);
  reference->GetDigest(nullptr);
  // With a length of 0 the finished key is not corrupted, otherwise the digest after reopening
  // would differ from the one above.
  reference->AddBytes("x", 0);
  reference->Reopen();
  reference->AddBytes("more", 4);
  EXPECT_EQ(Printed(reference), onTop);
}

TEST(Sha1, AddHashFeedsTheOtherKeysDigest) {
  Key part, viaHash, viaBytes;
  part->AddBytes("event", 5);
  viaHash->AddBytes("track", 5);
  // Finishes the other key as a side effect, then adds its 20 digest bytes in stored order, not as
  // the printed text.
  viaHash->AddHash(part);
  EXPECT_FALSE(part->IsOpen());
  uint32_t length = 0;
  const BYTE* digest = part->GetDigest(&length);
  viaBytes->AddBytes("track", 5);
  viaBytes->AddBytes(digest, length);
  EXPECT_EQ(Printed(viaHash), Printed(viaBytes));
}

TEST(Sha1, AnswersItsOwnInterfaceAndIUnknownOnly) {
  IHash* key = IHash_CreateSHA1();
  ASSERT_NE(key, nullptr);
  // Non-null at first, so the test sees the failed query set it to null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(key->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(key->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // The successful query added a reference. Releasing it leaves the creator's one, and the last
  // Release returns 0.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(key->Release(), 0u);
}

}  // namespace
