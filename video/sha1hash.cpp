#include "video/sha1hash.h"

#include <cstring>
#include <new>

// {941A8249-7A54-49A9-A9B3-ACDAF401800F}
const IID IID_IHash = {0x941a8249, 0x7a54, 0x49a9, {0xa9, 0xb3, 0xac, 0xda, 0xf4, 0x01, 0x80, 0x0f}};

namespace {

constexpr int kHashWords = 5;
constexpr int kBlockBytes = 64;
constexpr int kLengthOffset = 56;  // the bit length fills the last 8 bytes of the final block
constexpr uint32_t kInitialWords[kHashWords] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr uint32_t kRoundConstants[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};

inline uint32_t Rotl(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

// The state in the layout of the RFC 3174 reference implementation.
struct Sha1State {
  uint32_t words[kHashWords];
  uint32_t lengthLow;   // message length in bits
  uint32_t lengthHigh;
  uint8_t block[kBlockBytes];
  int32_t blockIndex;
  int32_t computed;
  int32_t corrupted;
};

void InitState(Sha1State* s) {
  std::memset(s, 0, sizeof(*s));
  std::memcpy(s->words, kInitialWords, sizeof(kInitialWords));
}

void ProcessBlock(Sha1State* s) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t)
    w[t] = (uint32_t(s->block[4 * t]) << 24) | (uint32_t(s->block[4 * t + 1]) << 16) |
           (uint32_t(s->block[4 * t + 2]) << 8) | uint32_t(s->block[4 * t + 3]);
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = s->words[0], b = s->words[1], c = s->words[2], d = s->words[3], e = s->words[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f;
    if (t < 20)
      f = (b & c) | (~b & d);
    else if (t < 40 || t >= 60)
      f = b ^ c ^ d;
    else
      f = (b & c) | (b & d) | (c & d);
    const uint32_t temp = Rotl(a, 5) + f + e + w[t] + kRoundConstants[t / 20];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  s->words[0] += a;
  s->words[1] += b;
  s->words[2] += c;
  s->words[3] += d;
  s->words[4] += e;
  s->blockIndex = 0;
}

void Input(Sha1State* s, const uint8_t* bytes, uint32_t length) {
  if (!length) return;
  if (s->computed || s->corrupted) {
    s->corrupted = 1;
    return;
  }
  while (length--) {
    s->block[s->blockIndex++] = *bytes++;
    s->lengthLow += 8;
    if (s->lengthLow == 0) {
      ++s->lengthHigh;
      if (s->lengthHigh == 0) {
        s->corrupted = 1;  // more than 2^64 bits
        return;
      }
    }
    if (s->blockIndex == kBlockBytes) ProcessBlock(s);
  }
}

void Finalise(Sha1State* s) {
  if (s->computed || s->corrupted) return;
  s->block[s->blockIndex++] = 0x80;
  if (s->blockIndex > kLengthOffset) {
    while (s->blockIndex < kBlockBytes) s->block[s->blockIndex++] = 0;
    ProcessBlock(s);
  }
  while (s->blockIndex < kLengthOffset) s->block[s->blockIndex++] = 0;
  for (int i = 0; i < 4; ++i) s->block[kLengthOffset + i] = static_cast<uint8_t>(s->lengthHigh >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) s->block[kLengthOffset + 4 + i] = static_cast<uint8_t>(s->lengthLow >> (24 - 8 * i));
  ProcessBlock(s);
  // The reference implementation clears the message block once the digest stands.
  std::memset(s->block, 0, sizeof(s->block));
  s->lengthLow = s->lengthHigh = 0;
  s->computed = 1;
}

class CSHA1 final : public IHash {
 public:
  CSHA1() { InitState(&state_); }
  virtual ~CSHA1() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IHash) return E_NOINTERFACE;
    *out = static_cast<IHash*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  void STDMETHODCALLTYPE Reset(IHash* other) override {
    if (!other) {
      InitState(&state_);
      return;
    }
    if (other == this) return;
    // Every key of this program is a CSHA1 (IHash_CreateSHA1 makes them all).
    state_ = static_cast<CSHA1*>(other)->state_;
  }
  void STDMETHODCALLTYPE AddBytes(const void* bytes, uint32_t length) override {
    if (!bytes && length) {
      state_.corrupted = 1;
      return;
    }
    Input(&state_, static_cast<const uint8_t*>(bytes), length);
  }
  BOOL STDMETHODCALLTYPE IsOpen() override { return state_.computed ? FALSE : TRUE; }
  const BYTE* STDMETHODCALLTYPE GetDigest(uint32_t* length) override {
    Finalise(&state_);
    if (length) *length = kSha1DigestBytes;
    return reinterpret_cast<const BYTE*>(state_.words);
  }
  void STDMETHODCALLTYPE Reopen() override { state_.computed = 0; }
  void STDMETHODCALLTYPE AddHash(IHash* other) override {
    if (!other) return;
    uint32_t length = 0;
    uint8_t digest[kSha1DigestBytes];
    // A copy first: the other key may be this one.
    std::memcpy(digest, other->GetDigest(&length), sizeof(digest));
    AddBytes(digest, length);
  }
  int STDMETHODCALLTYPE Compare(IHash* other) override {
    if (!other) return 1;
    uint32_t length = 0;
    const BYTE* digest = other->GetDigest(&length);
    if (length != kSha1DigestBytes) return 1;
    return std::memcmp(digest, state_.words, kSha1DigestBytes) == 0 ? 0 : 1;
  }
  void STDMETHODCALLTYPE Unused() override {}

 private:
  Sha1State state_;
  volatile LONG refs_ = 0;
};

}  // namespace

IHash* IHash_CreateSHA1() {
  CSHA1* key = new (std::nothrow) CSHA1();
  if (!key) return nullptr;
  IHash* result = nullptr;
  key->QueryInterface(IID_IHash, reinterpret_cast<void**>(&result));
  return result;
}
