// Content keys of the render engine: SHA-1 accumulators behind the key
// interface IHash. A key is fed with everything that determines a picture
// (bytes, or other keys' digests); two pictures with equal keys are the same.
// The digest is the five hash words as they lie in memory, each a
// little-endian 32-bit word (not the big-endian byte order of a printed
// SHA-1 digest).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// {941A8249-7A54-49A9-A9B3-ACDAF401800F}
extern const IID IID_IHash;

constexpr int kSha1DigestBytes = 20;

struct IHash : public IUnknown {
  // With another key: continue from where that key stands (its whole state is
  // copied). With null: back to the empty message.
  virtual void STDMETHODCALLTYPE Reset(IHash* other) = 0;
  // Feeds bytes; nothing for a length of 0. Input after the digest was
  // finalised (without Reopen), or past 2^64 bits, corrupts the key and is ignored.
  virtual void STDMETHODCALLTYPE AddBytes(const void* bytes, uint32_t length) = 0;
  // 1 while the digest has not been finalised.
  virtual BOOL STDMETHODCALLTYPE IsOpen() = 0;
  // Finalises (once; a corrupted key keeps its last words), writes 20 to the
  // length and returns the 20 digest bytes, valid while the key lives.
  virtual const BYTE* STDMETHODCALLTYPE GetDigest(uint32_t* length) = 0;
  // Accepts input again, hashed on top of the finalised state.
  virtual void STDMETHODCALLTYPE Reopen() = 0;
  // AddBytes of the other key's digest (which finalises the other key).
  virtual void STDMETHODCALLTYPE AddHash(IHash* other) = 0;
  // 0 when the other key's digest equals this key's hash words as they stand
  // (this key is not finalised first), 1 otherwise.
  virtual int STDMETHODCALLTYPE Compare(IHash* other) = 0;
  virtual void STDMETHODCALLTYPE Unused() = 0;
};

// A new key in its initial state with one reference; null when memory runs out.
IHash* IHash_CreateSHA1();
