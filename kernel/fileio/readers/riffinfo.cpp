/*
 * Walks the chunks of an INFO list one after the other and appends each text that is not empty,
 * widened to UTF-16, to the media's summary under its key.
 */
#include "kernel/fileio/readers/riffinfo.h"

#include <vector>

namespace {

constexpr uint32_t kMaxInfoText = 64 * 1024;
constexpr size_t kMaxInfoItems = 256;

std::wstring Widen(const char* text, int length) {
  while (length > 0 && text[length - 1] == 0) --length;
  if (length <= 0) return {};
  UINT page = CP_UTF8;
  // Strict first: malformed UTF-8 makes this answer 0, and only then is the text read in the
  // system's ANSI code page.
  int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
  if (n <= 0) {
    page = CP_ACP;
    n = MultiByteToWideChar(page, 0, text, length, nullptr, 0);
  }
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(page, 0, text, length, out.data(), n);
  return out;
}

}  // namespace

void QzRiff_ReadInfoList(const QzFileAccess& file, int64_t offset, int64_t bytes, QzParsedMedia* media) {
  const int64_t end = offset + bytes;
  while (offset + 8 <= end && media->summary.size() < kMaxInfoItems) {
    uint8_t head[8];
    if (FAILED(file.ReadAt(offset, head, sizeof(head)))) return;
    const uint32_t key = QzLe32(head), size = QzLe32(head + 4);
    // An item reaching past the list ends the walk; the texts gathered so far stay.
    if (size > end - offset - 8) return;
    if (size > 0 && size <= kMaxInfoText) {
      std::vector<char> text(size);
      if (FAILED(file.ReadAt(offset + 8, text.data(), size))) return;
      std::wstring wide = Widen(text.data(), static_cast<int>(size));
      if (!wide.empty()) media->summary.emplace_back(key, std::move(wide));
    }
    // Chunks are padded to even lengths: a size of 5 advances by 14.
    offset += 8 + size + (size & 1);
  }
}
