// The disc-at-once image kept between the passes of one burn: the pass that
// renders the mix (a test write's among them) writes its sectors to the
// cache file under a temporary name, which takes the cache's name only once
// the pass read the whole disc; a later pass finds an image of the disc's
// size there and reads its sectors from it rather than rendering the mix
// again, so the disc burned after a test is the audio the test read. The
// caller names the file and deletes it when the image goes stale.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

class WholeFile;

class DiscImageCache {
 public:
  // `path` null or empty: no cache (every pass renders the mix).
  DiscImageCache(const wchar_t* path, int64_t imageBytes);
  ~DiscImageCache();
  DiscImageCache(const DiscImageCache&) = delete;
  DiscImageCache& operator=(const DiscImageCache&) = delete;

  // A whole image of the disc's size is there: the pass reads it.
  bool Serves() const { return reading_ != INVALID_HANDLE_VALUE; }
  // The next `size` bytes of the cached image; the end of the file before
  // them is HRESULT_FROM_WIN32(ERROR_HANDLE_EOF).
  HRESULT Read(void* data, DWORD size);
  // The next `size` bytes the mix gave. A cache that cannot be written is
  // given up quietly: the burn does not depend on it.
  void Keep(const void* data, DWORD size);
  // The pass read the whole disc: what it kept becomes the cache.
  void Finish();

 private:
  std::wstring path_;
  HANDLE reading_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<WholeFile> writing_;
};
