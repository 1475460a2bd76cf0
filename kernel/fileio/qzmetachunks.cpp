/*
 * Turns marker, command and keyframe lists and the linked-project record into flat byte blocks and
 * back. Packing appends raw values to a vector; unpacking walks the block with a Reader that
 * checks the bytes left before each step. The list unpackers fill a local result and hand it over
 * only when the block is used up exactly, while the project link goes straight into the caller's
 * record, which is emptied again on failure. Nothing in the bytes names a field, so each pack
 * function and its unpack function must keep the same order and widths.
 */
#include "kernel/fileio/qzmetachunks.h"

#include <cstring>

#include "kernel/fileio/qzlinkprojectinfo.h"

namespace {

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
  // The width written is sizeof(T), hence the uint32_t casts at the calls: a bare size() would
  // take 8 bytes in a 64-bit build.
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

void PutText(std::vector<uint8_t>& out, const std::wstring& text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  out.insert(out.end(), p, p + text.size() * sizeof(wchar_t));
}

// A cursor over a block it does not own. at_ never passes bytes_, so bytes_ - at_ cannot wrap
// below zero.
class Reader {
 public:
  Reader(const uint8_t* data, size_t bytes) : data_(data), bytes_(bytes) {}
  template <typename T>
  bool Take(T* value) {
    if (bytes_ - at_ < sizeof(T)) return false;
    // Copied rather than cast, since fields may be unaligned: a first marker with a 3-character
    // name ends at offset 4 + 24 + 6 = 34.
    std::memcpy(value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool Text(uint32_t chars, std::wstring* text) {
    if (chars > kQzMetaChunkMaxChars || bytes_ - at_ < size_t(chars) * sizeof(wchar_t)) return false;
    text->assign(reinterpret_cast<const wchar_t*>(data_ + at_), chars);
    at_ += size_t(chars) * sizeof(wchar_t);
    // A terminator inside the text is refused, though the cursor has already moved past it;
    // callers give up on false.
    return text->find(L'\0') == std::wstring::npos;
  }
  bool AtEnd() const { return at_ == bytes_; }
  // Lends a pointer into the block, valid only as long as the caller's data.
  bool Bytes(size_t count, const uint8_t** bytes) {
    if (bytes_ - at_ < count) return false;
    *bytes = data_ + at_;
    at_ += count;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t bytes_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> QzMetaChunk_PackMarkers(const std::vector<QzStoredMarker>& markers) {
  std::vector<uint8_t> out;
  // An empty list still gives a 4-byte block holding the count 0.
  Put(out, uint32_t(markers.size()));
  for (const QzStoredMarker& m : markers) {
    Put(out, m.position);
    Put(out, m.length);
    Put(out, uint32_t(m.region ? 1 : 0));
    Put(out, uint32_t(m.name.size()));
    PutText(out, m.name);
  }
  return out;
}

std::vector<uint8_t> QzMetaChunk_PackCommands(const std::vector<QzStoredCommand>& commands) {
  std::vector<uint8_t> out;
  Put(out, uint32_t(commands.size()));
  for (const QzStoredCommand& c : commands) {
    Put(out, c.position);
    Put(out, c.length);
    Put(out, uint32_t(c.command.size()));
    Put(out, uint32_t(c.parameter.size()));
    PutText(out, c.command);
    PutText(out, c.parameter);
  }
  return out;
}

bool QzMetaChunk_UnpackMarkers(const uint8_t* data, size_t bytes, std::vector<QzStoredMarker>* markers) {
  Reader r(data, bytes);
  uint32_t count = 0;
  if (!r.Take(&count) || count > kQzMetaChunkMaxItems) return false;
  std::vector<QzStoredMarker> read;
  for (uint32_t i = 0; i < count; ++i) {
    QzStoredMarker m{};
    uint32_t region = 0, chars = 0;
    // The chain reads the fields in stored order and stops at the first failure; the length must
    // come before the text it measures.
    if (!r.Take(&m.position) || !r.Take(&m.length) || !r.Take(&region) || region > 1 || !r.Take(&chars) ||
        !r.Text(chars, &m.name))
      return false;
    m.region = region != 0;
    read.push_back(std::move(m));
  }
  if (!r.AtEnd()) return false;
  *markers = std::move(read);
  return true;
}

bool QzMetaChunk_UnpackCommands(const uint8_t* data, size_t bytes, std::vector<QzStoredCommand>* commands) {
  Reader r(data, bytes);
  uint32_t count = 0;
  if (!r.Take(&count) || count > kQzMetaChunkMaxItems) return false;
  std::vector<QzStoredCommand> read;
  for (uint32_t i = 0; i < count; ++i) {
    QzStoredCommand c{};
    uint32_t commandChars = 0, parameterChars = 0;
    if (!r.Take(&c.position) || !r.Take(&c.length) || !r.Take(&commandChars) || !r.Take(&parameterChars) ||
        !r.Text(commandChars, &c.command) || !r.Text(parameterChars, &c.parameter))
      return false;
    read.push_back(std::move(c));
  }
  if (!r.AtEnd()) return false;
  *commands = std::move(read);
  return true;
}

std::vector<uint8_t> QzMetaChunk_PackKeyframes(const QzStoredKeyframes& keyframes) {
  std::vector<uint8_t> out;
  Put(out, uint32_t(keyframes.positions.size()));
  Put(out, keyframes.frameRate);
  for (int64_t p : keyframes.positions) Put(out, p);
  return out;
}

bool QzMetaChunk_UnpackKeyframes(const uint8_t* data, size_t bytes, QzStoredKeyframes* keyframes) {
  Reader r(data, bytes);
  uint32_t count = 0;
  QzStoredKeyframes read;
  // Three positions make a block of 4 + 8 + 3 * 8 = 36 bytes.
  if (!r.Take(&count) || count > kQzMetaChunkMaxItems || !r.Take(&read.frameRate)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int64_t position = 0;
    if (!r.Take(&position)) return false;
    read.positions.push_back(position);
  }
  if (!r.AtEnd()) return false;
  *keyframes = std::move(read);
  return true;
}

namespace {

bool IsLinkText(int item) {
  return item == PROJECTLINK_PROJECT_PATH || item == PROJECTLINK_COMMAND_LINE || item == PROJECTLINK_TEMPLATE_NAME ||
         item == PROJECTLINK_CREATOR_APP_INFO || item == PROJECTLINK_CREATOR_APP_WINDOW_CLASS;
}

}  // namespace

std::vector<uint8_t> QzMetaChunk_PackProjectLink(CQzLinkProjectInfo* info) {
  std::vector<uint8_t> out;
  if (!info) return out;
  // Items are gathered apart because their count stands before them and is known only after the
  // loop.
  std::vector<uint8_t> items;
  uint32_t count = 0;
  for (int item = 0; item < PROJECTLINK_ITEM_COUNT; ++item) {
    const void* bytes = nullptr;
    uint32_t size = 0;
    // An item that is absent or cannot be fetched is left out alike.
    if (ProjectLink_ItemBytes(info, item, &bytes, &size) != S_OK) continue;
    Put(items, uint32_t(item));
    Put(items, size);
    const auto* p = static_cast<const uint8_t*>(bytes);
    items.insert(items.end(), p, p + size);
    ++count;
  }
  if (!count) return out;
  Put(out, info->GetVersion());
  Put(out, count);
  out.insert(out.end(), items.begin(), items.end());
  return out;
}

bool QzMetaChunk_UnpackProjectLink(const uint8_t* data, size_t bytes, CQzLinkProjectInfo* info) {
  if (!info) return false;
  info->Init();
  Reader r(data, bytes);
  uint32_t version = 0, count = 0;
  bool seen[PROJECTLINK_ITEM_COUNT] = {};
  bool ok = r.Take(&version) && r.Take(&count) && count >= 1 && count <= uint32_t(PROJECTLINK_ITEM_COUNT);
  for (uint32_t i = 0; ok && i < count; ++i) {
    uint32_t item = 0, size = 0;
    const uint8_t* at = nullptr;
    // The range test must precede seen[item], and the size limit and Bytes come before anything
    // looks at the item's contents.
    ok = r.Take(&item) && item < uint32_t(PROJECTLINK_ITEM_COUNT) && !seen[item] && r.Take(&size) &&
         size <= kProjectLinkItemLimit && r.Bytes(size, &at);
    if (!ok) break;
    seen[item] = true;
    // The size test first keeps at[size - 2] inside the item. "AB" passes as 41 00 42 00 00 00;
    // without its last two bytes it fails on the 42.
    if (IsLinkText(int(item)))
      ok = size >= sizeof(wchar_t) && size % sizeof(wchar_t) == 0 && at[size - 1] == 0 && at[size - 2] == 0;
    if (ok) ok = SUCCEEDED(ProjectLink_StoreItem(info, int(item), at, size));
  }
  // The version is set last, once the items fill the block exactly.
  ok = ok && r.AtEnd() && SUCCEEDED(info->SetVersion(version));
  if (!ok) info->Init();
  return ok;
}
