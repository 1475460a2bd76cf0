#include "media/streamsettingsitem.h"

#include <cstring>

#include "media/mediarecord.h"
#include "media/metadataitems.h"

const GUID MEDIAITEM_STREAMSETTINGS = {0x7d3f5a21, 0x94c6, 0x4e0b, {0x8a, 0x51, 0x2f, 0x6c, 0x13, 0xd8, 0xe4, 0x90}};

namespace {

constexpr uint32_t kMatteWordOffset = 44;  // blue of the matte colour in the video extension
constexpr int32_t kStereoLayoutLast = 6;   // line alternate

#pragma pack(push, 4)
struct ItemHead {
  uint32_t entryBytes;  // sizeof(Entry)
  uint32_t count;
};
struct Entry {
  int32_t ordinal;  // among the media's video streams
  int32_t stereoLayout;
  uint32_t matteWord;
};
#pragma pack(pop)
static_assert(sizeof(ItemHead) == 8 && sizeof(Entry) == 12, "stored stream settings item");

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
  std::vector<uint8_t> bytes(sizeof(ItemHead));
  ItemHead head{sizeof(Entry), 0};
  for (int i = 0; i < media->streamCount; ++i) {
    const MediaStream& s = media->streams[i];
    if (s.type != kMediaStreamVideo) continue;
    const Entry entry{s.index, s.stereoLayout, MatteWord(s)};
    if (!entry.stereoLayout && !entry.matteWord) continue;
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(entry));
    std::memcpy(bytes.data() + at, &entry, sizeof(entry));
    ++head.count;
  }
  if (!head.count) {
    const HRESULT hr = media->SetItem(MEDIAITEM_STREAMSETTINGS, 0, nullptr, nullptr);
    return FAILED(hr) ? hr : S_OK;
  }
  std::memcpy(bytes.data(), &head, sizeof(head));
  return media->SetItem(MEDIAITEM_STREAMSETTINGS, static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
}

void MediaStreamSettings_TakeItem(QZMEDIA* media, const std::vector<bool>& applied) {
  // A stream whose stored record was applied and that the item does not
  // name had neither setting when it was stored (an undo puts that back).
  for (size_t i = 0; i < applied.size() && i < static_cast<size_t>(media->streamCount); ++i) {
    MediaStream* s = &media->streams[i];
    if (!applied[i] || s->type != kMediaStreamVideo) continue;
    s->stereoLayout = 0;
    SetMatteWord(s, 0);
  }
  const MetadataItem* item = media->FindItem(MEDIAITEM_STREAMSETTINGS);
  if (!item || item->size < sizeof(ItemHead) || !item->data) return;
  ItemHead head{};
  std::memcpy(&head, item->data, sizeof(head));
  if (head.entryBytes != sizeof(Entry) || head.count > (item->size - sizeof(ItemHead)) / sizeof(Entry)) return;
  for (uint32_t n = 0; n < head.count; ++n) {
    Entry entry{};
    std::memcpy(&entry, item->data + sizeof(ItemHead) + n * sizeof(Entry), sizeof(entry));
    if (entry.ordinal < 0 || entry.stereoLayout < 0 || entry.stereoLayout > kStereoLayoutLast) continue;
    MediaStream* s = media->GetStreamOfType(kMediaStreamVideo, entry.ordinal);
    if (!s) continue;
    const auto i = static_cast<size_t>(s - media->streams);
    if (i >= applied.size() || !applied[i]) continue;
    s->stereoLayout = entry.stereoLayout;
    SetMatteWord(s, entry.matteWord);
  }
}
