/*
 * Saves the linked-project record as a chunked file, one GUID-tagged chunk per item plus one for
 * the version, and loads it back. Saving writes the form header, the chunks and the closing of the
 * form in that order. Loading walks the chunks while counting down the bytes the form has left,
 * and stores known ones into the record as they come. The public load functions empty the record
 * before reading and again on failure, so Load itself can return at any point.
 */
#include "kernel/fileio/qzprojectlinkriff.h"

#include <vector>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/vocabulary/results.h"

namespace {

// The version takes the index after the last item, now 9, so a new item in the enum would move the
// version chunk's GUID.
constexpr int kVersionChunk = PROJECTLINK_ITEM_COUNT;

// Item 2, the renderer, gets 0x6B6E6902 as its first word.
GUID ChunkGuid(int index) {
  GUID guid = kProjectLinkItemGuidBase;
  guid.Data1 += static_cast<unsigned long>(index);
  return guid;
}

// The chunk index of a GUID (an item or the version), or -1 for another chunk.
int ChunkIndex(const GUID& guid) {
  for (int i = 0; i <= kVersionChunk; ++i) {
    if (guid == ChunkGuid(i)) return i;
  }
  return -1;
}

bool IsTextItem(int item) {
  return item == PROJECTLINK_PROJECT_PATH || item == PROJECTLINK_COMMAND_LINE || item == PROJECTLINK_TEMPLATE_NAME ||
         item == PROJECTLINK_CREATOR_APP_INFO || item == PROJECTLINK_CREATOR_APP_WINDOW_CLASS;
}

// A stored text must be whole characters ending in a terminator.
bool IsWholeText(const std::vector<uint8_t>& bytes) {
  // The size test also protects the look at the last two bytes below.
  if (bytes.size() < sizeof(wchar_t) || bytes.size() % sizeof(wchar_t)) return false;
  return bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0;
}

HRESULT Load(HANDLE file, CQzLinkProjectInfo* info) {
  int64_t left = 0;
  GUID form{};
  HRESULT hr = riff64_ReadFileID(file, &left, &form);
  if (FAILED(hr)) return hr;
  if (form != kProjectLinkFormGuid) return QZ_E_BADCHUNK;
  int64_t fileSize = 0;
  hr = QzFileHandle_GetSize(file, &fileSize);
  if (FAILED(hr)) return hr;
  // left counts the bytes after the file header, so the header is taken off the file size before
  // comparing.
  if (left > fileSize - kRiff64FileHeaderSize) return QZ_E_BADCHUNK;  // cut short

  bool seen[kVersionChunk + 1] = {};
  int items = 0;
  std::vector<uint8_t> bytes;
  while (left > 0) {
    if (left < kRiff64HeaderSize) return QZ_E_BADCHUNK;
    GUID guid{};
    int64_t size = 0;
    hr = riff64_ReadChunkHeader(file, &guid, &size);
    if (hr == QZ_E_CHUNKEND) return QZ_E_BADCHUNK;
    if (FAILED(hr)) return hr;
    left -= kRiff64HeaderSize;
    if (size > left) return QZ_E_BADCHUNK;
    const int index = ChunkIndex(guid);
    if (index < 0) {
      int64_t skipped = 0;
      hr = riff64_SkipChunk(file, size, &skipped);
      if (FAILED(hr)) return hr;
      left = skipped > left ? 0 : left - skipped;
      continue;
    }
    // Checked before the resize, so a large stored size cannot force a large allocation.
    if (seen[index] || size > static_cast<int64_t>(kProjectLinkItemLimit)) return QZ_E_MALFORMED;
    seen[index] = true;
    bytes.resize(static_cast<size_t>(size));
    hr = riff64_ReadData(file, bytes.data(), size);
    if (hr == QZ_E_CHUNKEND) return QZ_E_BADCHUNK;
    if (FAILED(hr)) return hr;
    const int64_t padding = Riff64_Padded(size) - size;
    if (padding) {
      int64_t position = 0;
      hr = QzFileHandle_Seek(file, padding, FILE_CURRENT, &position);
      if (FAILED(hr)) return hr;
    }
    // Clamped at zero, so a last chunk whose padding is not counted in the form's size still ends
    // the loop.
    left -= Riff64_Padded(size) > left ? left : Riff64_Padded(size);

    // The version chunk may stand anywhere or be missing; the record then keeps the version 0 that
    // Init gave it.
    if (index == kVersionChunk) {
      uint32_t version = 0;
      if (bytes.size() != sizeof(version)) return QZ_E_MALFORMED;
      memcpy(&version, bytes.data(), sizeof(version));
      hr = info->SetVersion(version);
    } else {
      if (IsTextItem(index) && !IsWholeText(bytes)) return QZ_E_MALFORMED;
      hr = ProjectLink_StoreItem(info, index, bytes.data(), static_cast<uint32_t>(bytes.size()));
      ++items;
    }
    if (FAILED(hr)) return hr;
  }
  // A version alone does not make a link, so only items count.
  return items ? S_OK : QZ_E_NOTFOUND;
}

}  // namespace

HRESULT ProjectLinkRiff_SaveInfo(HANDLE file, CQzLinkProjectInfo* info) {
  if (!info) return E_POINTER;
  if (!file || file == INVALID_HANDLE_VALUE) return E_HANDLE;
  HRESULT hr = riff64_WriteFileID(file, kProjectLinkFormGuid, 0, 0);
  const uint32_t version = info->GetVersion();
  if (SUCCEEDED(hr)) hr = riff64_WriteChunk(file, ChunkGuid(kVersionChunk), &version, sizeof(version), nullptr);
  for (int item = 0; SUCCEEDED(hr) && item < PROJECTLINK_ITEM_COUNT; ++item) {
    const void* data = nullptr;
    uint32_t size = 0;
    // An absent item answers S_FALSE, which is a success code: its chunk is skipped and the loop
    // goes on.
    hr = ProjectLink_ItemBytes(info, item, &data, &size);
    if (hr == S_OK) hr = riff64_WriteChunk(file, ChunkGuid(item), data, size, nullptr);
  }
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, 0);
  if (SUCCEEDED(hr)) hr = QzFileHandle_Flush(file);
  // SetEndOfFile cuts at the current position, so the steps before it must leave the file pointer
  // at the end of the form.
  if (SUCCEEDED(hr) && !SetEndOfFile(file)) hr = HRESULT_FROM_WIN32(GetLastError());
  return FAILED(hr) ? hr : S_OK;
}

HRESULT ProjectLinkRiff_LoadInfo(HANDLE file, CQzLinkProjectInfo* info) {
  if (!info) return E_POINTER;
  // Emptied before the handle is checked, so even E_HANDLE leaves no old contents behind.
  info->Init();
  if (!file || file == INVALID_HANDLE_VALUE) return E_HANDLE;
  const HRESULT hr = Load(file, info);
  // Drops the items stored before the failing chunk.
  if (FAILED(hr)) info->Init();
  return hr;
}

HRESULT ProjectLinkRiff_LoadInfoFromFile(const wchar_t* path, CQzLinkProjectInfo* info) {
  if (!info) return E_POINTER;
  info->Init();
  if (!path || !path[0]) return E_INVALIDARG;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  const HRESULT hr = ProjectLinkRiff_LoadInfo(file, info);
  CloseHandle(file);
  return hr;
}
