// A bin subtree as one block of flat records: what a bin dragged out of the
// bin tree carries to another window or another instance of the program,
// which re-creates the bins there and finds (or adds) the media by path.
#pragma once

#include <windows.h>
#include <wtypes.h>

#include <cstddef>
#include <cstdint>

struct QZPROJECT;
struct MediaBinNode;

constexpr uint32_t kMediaBinRecordTag = 0x00010001;
// The clipboard format of a bin drag: the first private format, not registered.
constexpr CLIPFORMAT kMediaBinClipFormat = 0x0200;

enum : int32_t {
  kBinRecordBin = 1,      // a bin: its name, then its children's records
  kBinRecordMedia = 2,    // a media reference: the media's path
  kBinRecordMissing = 4,  // a reference whose media was not found, or any other node
};

#pragma pack(push, 4)
struct MediaBinRecord {
  uint32_t tag;        // kMediaBinRecordTag
  int32_t kind;
  wchar_t text[260];   // the bin's name or the media's path, NUL-terminated
  int32_t childCount;  // bins: the direct children whose records follow
};
#pragma pack(pop)
static_assert(sizeof(MediaBinRecord) == 532, "a bin record is 532 bytes");

// A movable zeroed global block with the records of the node (a bin, the
// bins root or search results) and every node below it, parents first; null
// for other kinds or when memory runs out. References carry the path of their
// media as the program-wide media list knows it.
HGLOBAL BinNode_Flatten(const MediaBinNode* node);
// Re-creates the records under the target node's bin: each bin with a name
// unique among its new siblings, each media looked up in the project's media
// list by path and added to it when absent (one undo step each), then
// referenced (a path that opens no media is left out). The first new node in *created. E_INVALIDARG when the first
// record has not the tag; QZ_E_MALFORMED, before anything is made, when the
// records do not hold a whole subtree (a bin awaiting more children than
// follow) or nest deeper than kMediaBinMaxDepth; what was made before a later
// failure stays.
HRESULT BinNode_Unflatten(QZPROJECT* project, MediaBinNode* target, const MediaBinRecord* records, size_t count,
                          MediaBinNode** created);
