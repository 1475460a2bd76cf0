#include "media/streamsettingsitem.h"

#include <cstddef>
#include <cstring>

#include "media/mediarecord.h"
#include "media/metadataitems.h"

const GUID MEDIAITEM_STREAMSETTINGS = {0x7d3f5a21, 0x94c6, 0x4e0b, {0x8a, 0x51, 0x2f, 0x6c, 0x13, 0xd8, 0xe4, 0x90}};

namespace {

constexpr uint32_t kMatteWordOffset = 44;  // blue of the matte colour in the video extension
constexpr int32_t kStereoLayoutLast = 6;   // line alternate

#pragma pack(push, 4)
struct ItemHead {
  uint32_t entryBytes;  // sizeof(Entry), or kShortEntryBytes without the swap
  uint32_t count;
};
// An entry; items written while no stream has its views swapped (and all
// items of earlier builds) end their entries after the matte word.
struct Entry {
  int32_t ordinal;  // among the media's video streams
  int32_t stereoLayout;
  uint32_t matteWord;
  int32_t stereoSwap;
};
#pragma pack(pop)
constexpr uint32_t kShortEntryBytes = offsetof(Entry, stereoSwap);
static_assert(sizeof(ItemHead) == 8 && sizeof(Entry) == 16 && kShortEntryBytes == 12, "stored stream settings item");

uint32_t MatteWord(const MediaStream& s) {
  uint32_t word = 0;
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(&s.videoExtension) + kMatteWordOffset, sizeof(word));
  return word;
}

void SetMatteWord(MediaStream* s, uint32_t word) {
  std::memcpy(reinterpret_cast<uint8_t*>(&s->videoExtension) + kMatteWordOffset, &word, sizeof(word));
}

}  // namespace

HRESULT MediaStreamSettings_UpdateItem(QZMEDIA* media) {
  std::vector<Entry> entries;
  bool swapped = false;
  for (int i = 0; i < media->streamCount; ++i) {
    const MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamVideo) continue;
    const Entry entry{s.index, s.stereoLayout, MatteWord(s), s.stereoSwap ? 1 : 0};
    if (!entry.stereoLayout && !entry.matteWord && !entry.stereoSwap) continue;
    swapped = swapped || entry.stereoSwap;
    entries.push_back(entry);
  }
  if (entries.empty()) {
    const HRESULT hr = media->SetItem(MEDIAITEM_STREAMSETTINGS, 0, nullptr, nullptr);
    return FAILED(hr) ? hr : S_OK;
  }
  const ItemHead head{swapped ? static_cast<uint32_t>(sizeof(Entry)) : kShortEntryBytes,
                      static_cast<uint32_t>(entries.size())};
  std::vector<uint8_t> bytes(sizeof(head) + entries.size() * head.entryBytes);
  std::memcpy(bytes.data(), &head, sizeof(head));
  for (size_t n = 0; n < entries.size(); ++n)
    std::memcpy(bytes.data() + sizeof(head) + n * head.entryBytes, &entries[n], head.entryBytes);
  return media->SetItem(MEDIAITEM_STREAMSETTINGS, static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
}

void MediaStreamSettings_TakeItem(QZMEDIA* media, const std::vector<bool>& applied) {
  // A stream whose stored record was applied and that the item does not
  // name had neither setting when it was stored (an undo puts that back).
  for (size_t i = 0; i < applied.size() && i < static_cast<size_t>(media->streamCount); ++i) {
    MediaStream* s = &media->streams[i];
    if (!applied[i] || s->type != kMediaStreamVideo) continue;
    s->stereoLayout = 0;
    s->stereoSwap = 0;
    SetMatteWord(s, 0);
  }
  const MetadataItem* item = media->FindItem(MEDIAITEM_STREAMSETTINGS);
  if (!item || item->size < sizeof(ItemHead) || !item->data) return;
  ItemHead head{};
  std::memcpy(&head, item->data, sizeof(head));
  if ((head.entryBytes != sizeof(Entry) && head.entryBytes != kShortEntryBytes) ||
      head.count > (item->size - sizeof(ItemHead)) / head.entryBytes)
    return;
  for (uint32_t n = 0; n < head.count; ++n) {
    Entry entry{};
    std::memcpy(&entry, item->data + sizeof(ItemHead) + n * head.entryBytes, head.entryBytes);
    if (entry.ordinal < 0 || entry.stereoLayout < 0 || entry.stereoLayout > kStereoLayoutLast ||
        (entry.stereoSwap != 0 && entry.stereoSwap != 1))
      continue;
    MediaStream* s = media->GetStreamOfType(kMediaStreamVideo, entry.ordinal);
    if (!s) continue;
    const auto i = static_cast<size_t>(s - media->streams);
    if (i >= applied.size() || !applied[i]) continue;
    s->stereoLayout = entry.stereoLayout;
    s->stereoSwap = entry.stereoSwap;
    SetMatteWord(s, entry.matteWord);
  }
}
