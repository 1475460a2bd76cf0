/*
 * The constructor settles the whole pass: either an image of the exact size is open and Read hands
 * it out front to back, or a temporary file is open for Keep to fill and Finish to rename. With
 * neither, Keep and Finish do nothing.
 */
#include "disc/drivelib/discimagecache.h"

#include "disc/drivelib/wholefile.h"

namespace {

constexpr wchar_t kCachingSuffix[] = L".writing~";

// The -1 of a failed query matches no image size, so such a file is not served.
int64_t FileBytes(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

}  // namespace

DiscImageCache::DiscImageCache(const wchar_t* path, int64_t imageBytes) {
  if (!path || !path[0]) return;
  path_ = path;
  reading_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (reading_ != INVALID_HANDLE_VALUE && FileBytes(reading_) == imageBytes) return;
  // An image of another size is another disc's: this pass makes the cache anew.
  if (reading_ != INVALID_HANDLE_VALUE) CloseHandle(reading_), reading_ = INVALID_HANDLE_VALUE;
  writing_ = std::make_unique<WholeFile>(path_ + kCachingSuffix);
  if (!writing_->Create()) writing_.reset();
}

DiscImageCache::~DiscImageCache() {
  if (reading_ != INVALID_HANDLE_VALUE) CloseHandle(reading_);
}

HRESULT DiscImageCache::Read(void* data, DWORD size) {
  DWORD read = 0;
  if (!ReadFile(reading_, data, size, &read, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
  // A short read has to fail, because the burn loop does not clear its buffer for cached steps.
  return read == size ? S_OK : HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
}

void DiscImageCache::Keep(const void* data, DWORD size) {
  if (writing_ && FAILED(writing_->Write(data, size))) writing_.reset();
}

void DiscImageCache::Finish() {
  if (writing_ && FAILED(writing_->Keep(path_))) DeleteFileW(path_.c_str());
  writing_.reset();
}
