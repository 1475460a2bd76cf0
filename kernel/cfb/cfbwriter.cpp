/*
 * Turns the tree of nodes collected by Add into the bytes of a compound file. Nodes live in one
 * vector, and a node's index there is its id, its slot in Image's link table and its directory
 * entry number. Save builds an Image that first ties siblings into trees, then counts sectors and
 * sizes the output once, then fills the parts in file order. The writing steps share next_, the
 * running sector number, and record their chains in fat_, so their order fixes the layout.
 * SaveToFile puts the finished bytes on disk.
 */
#include "kernel/cfb/cfbwriter.h"

#include <algorithm>
#include <cstring>

#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/fileio/qzwholefile.h"

namespace {

using namespace cfb;

// Stores the low 16 bits, low byte first, whatever the host's byte order: 0x1234 becomes 34 12.
// Writing single bytes also means p needs no alignment.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Rounds up to whole units: of 64 bytes, 0 bytes need 0, 64 need 1 and 65 need 2. Callers widen
// products to 64 bits first so they cannot wrap.
uint32_t Ceil(uint64_t bytes, uint32_t unit) { return static_cast<uint32_t>((bytes + unit - 1) / unit); }

// What the layout steps work out for one node and WriteEntry later stores. The defaults describe a
// node without siblings, children or data, so the steps can simply skip such nodes.
struct Links {
  uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
  uint8_t colour = kBlack;
  uint32_t start = kEndOfChain;
};

// A balanced tree over sorted[from, to): the middle is the parent. Nodes on
// the deepest level of a tree that is not full are red, so every path has
// the same number of black nodes.
uint32_t Balance(const std::vector<uint32_t>& sorted, size_t from, size_t to, int depth, int deepest, bool full,
                 std::vector<Links>* links) {
  if (from >= to) return kNoEntry;
  // With four names the parent is index 2, its children are 1 and 3, and 0 hangs below 1 on level
  // 2 as the only red node. The halves differ by at most one name, so only the deepest level can
  // have gaps.
  const size_t mid = from + (to - from) / 2;
  Links& l = (*links)[sorted[mid]];
  l.colour = !full && depth == deepest ? kRed : kBlack;
  l.left = Balance(sorted, from, mid, depth + 1, deepest, full, links);
  (*links)[sorted[mid]].right = Balance(sorted, mid + 1, to, depth + 1, deepest, full, links);
  return sorted[mid];
}

}  // namespace

// A shift other than kShift512 selects 4096-byte sectors. The root is created here so that it
// takes index 0, which kRootId and the directory's first entry rely on.
CfbWriter::CfbWriter(uint32_t sectorShift) : shift_(sectorShift == kShift512 ? kShift512 : kShift4096) {
  nodes_.push_back(Node{L"Root Entry", kRoot, {}, {}, {}});
}

// An unknown id is ignored without an error. An id set on a stream is kept but not written, as
// WriteEntry stores class ids for the root and storages only.
void CfbWriter::SetClassId(uint32_t storage, const GUID& classId) {
  if (storage < nodes_.size()) nodes_[storage].classId = classId;
}

HRESULT CfbWriter::Add(uint32_t parent, const std::wstring& name, uint8_t type, std::vector<uint8_t> data, uint32_t* id) {
  // The root and storages may have children, streams may not. An id is valid as soon as the Add
  // that made it returns.
  if (parent >= nodes_.size() || nodes_[parent].type == kStream) return E_INVALIDARG;
  if (name.empty() || name.size() > kMaxNameChars || name.find_first_of(L"/\\:!") != std::wstring::npos) return E_INVALIDARG;
  if (shift_ == kShift512 && data.size() > 0xFFFFFFFFull) return E_INVALIDARG;
  try {
    // The node goes in first because its index is the id its parent records. The parent is then
    // looked up by index, since push_back may move the nodes and a reference taken earlier would
    // dangle.
    nodes_.push_back(Node{name, type, {}, std::move(data), {}});
    nodes_[parent].children.push_back(static_cast<uint32_t>(nodes_.size() - 1));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (id) *id = static_cast<uint32_t>(nodes_.size() - 1);
  return S_OK;
}

HRESULT CfbWriter::AddStorage(uint32_t parent, const std::wstring& name, uint32_t* id) {
  return Add(parent, name, kStorage, {}, id);
}

HRESULT CfbWriter::AddStream(uint32_t parent, const std::wstring& name, std::vector<uint8_t> data, uint32_t* id) {
  return Add(parent, name, kStream, std::move(data), id);
}

// The sectors in file order: the mini stream, the large streams, the mini
// FAT, the directory, the FAT, the DIFAT; the header before them.
class CfbWriter::Image {
 public:
  // Holds references to the nodes and to the output, so both must outlive the Image and the nodes
  // must not change while it works.
  Image(const std::vector<Node>& nodes, uint32_t shift, std::vector<uint8_t>* bytes)
      : nodes_(nodes), shift_(shift), sectorBytes_(1u << shift), perSector_(sectorBytes_ / 4), links_(nodes.size()),
        bytes_(*bytes) {}

  // Sibling trees; two children of one name are refused.
  HRESULT LinkSiblings() {
    for (const Node& node : nodes_) {
      if (node.children.empty()) continue;
      std::vector<uint32_t> sorted = node.children;
      // Shorter names come first, so "z" sorts before "aa"; a search down the tree has to compare
      // the same way. Equal names end up side by side, so checking neighbours finds every
      // duplicate.
      std::sort(sorted.begin(), sorted.end(),
                [&](uint32_t a, uint32_t b) { return Cfb_CompareNames(nodes_[a].name, nodes_[b].name) < 0; });
      for (size_t i = 1; i < sorted.size(); ++i)
        if (Cfb_CompareNames(nodes_[sorted[i - 1]].name, nodes_[sorted[i]].name) == 0) return E_INVALIDARG;
      // The last level's number, counted from 0: four children give 2, because levels 0 and 1 hold
      // only three.
      int deepest = 0;
      while ((size_t{1} << (deepest + 1)) - 1 < sorted.size()) ++deepest;
      // True for counts one below a power of two. Three children give 4 & 3 = 0, so all are black;
      // four give 5 & 4 = 4, so the deepest level is red.
      const bool full = ((sorted.size() + 1) & sorted.size()) == 0;
      const uint32_t top = Balance(sorted, 0, sorted.size(), 0, deepest, full, &links_);
      // The loop runs over references into nodes_, so the address difference is the storage's
      // index.
      links_[&node - nodes_.data()].child = top;
    }
    return S_OK;
  }

  // How many sectors of each kind; the FAT and DIFAT grow until they cover
  // every sector, their own too. The bytes are made that long.
  void Size() {
    uint32_t largeSectors = 0;
    // Starts past the root, which has no data of its own. A 100-byte stream takes two mini sectors
    // and adds 128 to miniBytes_. The tests on type and size must match those in WriteMiniStream
    // and WriteLargeStreams, or the sectors written would not fit the sectors counted.
    for (size_t i = 1; i < nodes_.size(); ++i) {
      const Node& node = nodes_[i];
      if (node.type != kStream || node.data.empty()) continue;
      if (node.data.size() < kMiniStreamCutoff) miniBytes_ += Ceil(node.data.size(), kMiniSectorBytes) * uint64_t{kMiniSectorBytes};
      else largeSectors += Ceil(node.data.size(), sectorBytes_);
    }
    miniSectors_ = static_cast<uint32_t>(miniBytes_ / kMiniSectorBytes);
    miniStreamSectors_ = Ceil(miniBytes_, sectorBytes_);
    miniFatSectors_ = Ceil(uint64_t{miniSectors_} * 4, sectorBytes_);
    dirSectors_ = Ceil(uint64_t{nodes_.size()} * kEntryBytes, sectorBytes_);
    const uint32_t dataSectors = miniStreamSectors_ + largeSectors + miniFatSectors_ + dirSectors_;
    fatSectors_ = 1;
    difatSectors_ = 0;
    // Each added FAT or DIFAT sector needs a FAT entry itself, so the count is repeated until it
    // holds. With 512-byte sectors and 128 data sectors, one FAT sector makes 129 in all, too many
    // for its 128 entries; with two the total is 130 and the loop ends. The counts only grow, so
    // they cannot swing back and forth.
    for (;;) {
      const uint32_t total = dataSectors + fatSectors_ + difatSectors_;
      const uint32_t needFat = Ceil(uint64_t{total} * 4, sectorBytes_);
      const uint32_t needDifat = needFat > kHeaderDifatEntries ? Ceil(needFat - kHeaderDifatEntries, perSector_ - 1) : 0;
      if (needFat <= fatSectors_ && needDifat <= difatSectors_) break;
      fatSectors_ = std::max(fatSectors_, needFat);
      difatSectors_ = std::max(difatSectors_, needDifat);
    }
    const uint32_t total = dataSectors + fatSectors_ + difatSectors_;
    fat_.assign(static_cast<size_t>(fatSectors_) * perSector_, kFreeSector);
    // One sector more than the total, for the header. The zero fill is relied on later: it pads
    // the last sector of each stream, ends the names and fills unused fields.
    bytes_.assign((static_cast<size_t>(total) + 1) << shift_, 0);
  }

  // The mini stream: small streams back to back in 64-byte sectors, with the
  // mini FAT that chains them.
  void WriteMiniStream() {
    const uint32_t miniStart = next_;
    miniFat_.assign(static_cast<size_t>(miniFatSectors_) * perSector_, kFreeSector);
    uint32_t miniNext = 0;
    std::vector<uint8_t> miniStream(static_cast<size_t>(miniStreamSectors_) << shift_, 0);
    for (size_t i = 1; i < nodes_.size(); ++i) {
      const Node& node = nodes_[i];
      if (node.type != kStream || node.data.empty() || node.data.size() >= kMiniStreamCutoff) continue;
      const uint32_t count = Ceil(node.data.size(), kMiniSectorBytes);
      // A 130-byte stream placed at mini sector 5 takes three: entries 5 and 6 hold 6 and 7, and
      // entry 7 ends the chain. These numbers count mini sectors within the mini stream, not
      // sectors of the file.
      links_[i].start = miniNext;
      for (uint32_t k = 0; k < count; ++k) miniFat_[miniNext + k] = k + 1 < count ? miniNext + k + 1 : kEndOfChain;
      std::memcpy(miniStream.data() + static_cast<size_t>(miniNext) * kMiniSectorBytes, node.data.data(), node.data.size());
      miniNext += count;
    }
    if (miniStreamSectors_) {
      std::memcpy(At(miniStart), miniStream.data(), miniStream.size());
      Chain(miniStart, miniStreamSectors_);
      // The root's entry carries the start of the mini stream, which is itself an ordinary chain
      // in the FAT. Without small streams the default end of chain stays.
      links_[0].start = miniStart;
    }
    next_ += miniStreamSectors_;
  }

  void WriteLargeStreams() {
    for (size_t i = 1; i < nodes_.size(); ++i) {
      const Node& node = nodes_[i];
      // The cutoff test also leaves out empty streams, whose start stays at end of chain.
      if (node.type != kStream || node.data.size() < kMiniStreamCutoff) continue;
      const uint32_t count = Ceil(node.data.size(), sectorBytes_);
      links_[i].start = next_;
      std::memcpy(At(next_), node.data.data(), node.data.size());
      Chain(next_, count);
      next_ += count;
    }
  }

  void WriteMiniFat() {
    // Needs the miniFat_ that WriteMiniStream filled. Its unused tail is written as free entries.
    miniFatStart_ = miniFatSectors_ ? next_ : kEndOfChain;
    for (uint32_t k = 0; k < miniFatSectors_; ++k)
      for (uint32_t e = 0; e < perSector_; ++e) Put32(At(next_ + k) + 4 * e, miniFat_[static_cast<size_t>(k) * perSector_ + e]);
    if (miniFatSectors_) Chain(next_, miniFatSectors_);
    next_ += miniFatSectors_;
  }

  // One entry a node; the rest of the last sector holds empty entries.
  void WriteDirectory() {
    // Comes after both stream steps, because WriteEntry copies the starts they set. The
    // directory's sectors are consecutive, so entry i is found by plain multiplication across
    // sector borders.
    dirStart_ = next_;
    for (size_t i = 0; i < static_cast<size_t>(dirSectors_) * (sectorBytes_ / kEntryBytes); ++i) {
      uint8_t* p = At(dirStart_) + i * kEntryBytes;
      if (i >= nodes_.size()) {
        Put32(p + kEntLeft, kNoEntry);
        Put32(p + kEntRight, kNoEntry);
        Put32(p + kEntChild, kNoEntry);
        continue;
      }
      WriteEntry(i, p);
    }
    Chain(dirStart_, dirSectors_);
    next_ += dirSectors_;
  }

  // The FAT's and DIFAT's own sectors are marked in the FAT, then it is written.
  void WriteFat() {
    // Runs after the last call to Chain, since fat_ is copied into the image here and later
    // changes would be lost. FAT and DIFAT sectors get marks instead of chains. next_ is not moved
    // past the DIFAT, as nothing follows it.
    fatStart_ = next_;
    for (uint32_t k = 0; k < fatSectors_; ++k) fat_[fatStart_ + k] = kFatSector;
    next_ += fatSectors_;
    difatStart_ = next_;
    for (uint32_t k = 0; k < difatSectors_; ++k) fat_[difatStart_ + k] = kDifatSector;
    for (uint32_t k = 0; k < fatSectors_; ++k)
      for (uint32_t e = 0; e < perSector_; ++e) Put32(At(fatStart_ + k) + 4 * e, fat_[static_cast<size_t>(k) * perSector_ + e]);
  }

  void WriteHeader() {
    uint8_t* h = bytes_.data();
    std::memcpy(h, kSignature, sizeof kSignature);
    Put16(h + kOffMinorVersion, kMinorVersion);
    Put16(h + kOffMajorVersion, shift_ == kShift512 ? 3 : 4);
    Put16(h + kOffByteOrder, kByteOrderMark);
    Put16(h + kOffSectorShift, shift_);
    Put16(h + kOffMiniShift, kMiniShift);
    // Version 3 files, those with 512-byte sectors, must hold 0 here; only version 4 stores the
    // count.
    Put32(h + kOffDirSectorCount, shift_ == kShift512 ? 0 : dirSectors_);
    Put32(h + kOffFatSectorCount, fatSectors_);
    Put32(h + kOffFirstDirSector, dirStart_);
    Put32(h + kOffMiniCutoff, kMiniStreamCutoff);
    Put32(h + kOffFirstMiniFat, miniFatStart_);
    Put32(h + kOffMiniFatCount, miniFatSectors_);
    Put32(h + kOffFirstDifat, difatSectors_ ? difatStart_ : kEndOfChain);
    Put32(h + kOffDifatCount, difatSectors_);
  }

  // The first FAT sectors are listed in the header, the rest in the DIFAT
  // sectors, each ending with the next one's number.
  void WriteDifat() {
    uint8_t* h = bytes_.data();
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) Put32(h + kOffDifat + 4 * i, i < fatSectors_ ? fatStart_ + i : kFreeSector);
    // Runs on from the header through all DIFAT sectors. A 512-byte one lists up to 127 FAT
    // sectors, and its 128th slot holds the link to the next.
    uint32_t listed = std::min(fatSectors_, kHeaderDifatEntries);
    for (uint32_t k = 0; k < difatSectors_; ++k) {
      uint8_t* p = At(difatStart_ + k);
      for (uint32_t e = 0; e + 1 < perSector_; ++e, ++listed) Put32(p + 4 * e, listed < fatSectors_ ? fatStart_ + listed : kFreeSector);
      Put32(p + 4 * (perSector_ - 1), k + 1 < difatSectors_ ? difatStart_ + k + 1 : kEndOfChain);
    }
  }

 private:
  // Sector 0 begins after the header, which fills a whole sector: at shift 9, sector 2 is at byte
  // 1536. Pointers are good only after Size has given the image its length.
  uint8_t* At(uint32_t sector) { return bytes_.data() + ((static_cast<size_t>(sector) + 1) << shift_); }
  // Links consecutive sectors: first 4 and count 3 set entry 4 to 5, entry 5 to 6 and entry 6 to
  // end of chain.
  void Chain(uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) fat_[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
  }

  void WriteEntry(size_t i, uint8_t* p) const {
    const Node& node = nodes_[i];
    for (size_t c = 0; c < node.name.size(); ++c) Put16(p + 2 * c, node.name[c]);
    // The length is in bytes and includes the terminating zero, which the zeroed image already
    // supplies: "properties" gives 22.
    Put16(p + kEntNameLength, static_cast<uint32_t>((node.name.size() + 1) * 2));
    p[kEntType] = node.type;
    p[kEntColour] = i == 0 ? kBlack : links_[i].colour;
    Put32(p + kEntLeft, links_[i].left);
    Put32(p + kEntRight, links_[i].right);
    Put32(p + kEntChild, links_[i].child);
    if (node.type != kStream) std::memcpy(p + kEntClassId, &node.classId, sizeof(GUID));
    // The root's size is that of the mini stream, whole mini sectors included; storages have 0. An
    // empty stream starts at end of chain, a storage at 0.
    const uint64_t size = i == 0 ? miniBytes_ : node.type == kStream ? node.data.size() : 0;
    Put32(p + kEntStart, size || i == 0 ? links_[i].start : (node.type == kStream ? kEndOfChain : 0));
    if (i == 0 && !miniBytes_) Put32(p + kEntStart, kEndOfChain);
    Put64(p + kEntSize, size);
  }

  const std::vector<Node>& nodes_;
  const uint32_t shift_, sectorBytes_, perSector_;
  std::vector<Links> links_;
  std::vector<uint8_t>& bytes_;
  std::vector<uint32_t> fat_, miniFat_;
  uint64_t miniBytes_ = 0;
  uint32_t miniSectors_ = 0, miniStreamSectors_ = 0, miniFatSectors_ = 0, dirSectors_ = 0, fatSectors_ = 0,
           difatSectors_ = 0;
  // The next free sector, and where each part starts.
  uint32_t next_ = 0, miniFatStart_ = kEndOfChain, dirStart_ = 0, fatStart_ = 0, difatStart_ = 0;
};

HRESULT CfbWriter::Save(std::vector<uint8_t>* out) const {
  if (!out) return E_POINTER;
  try {
    // LinkSiblings comes before Size so that a duplicate name is refused while the caller's vector
    // is still untouched. Size must precede every writing step, and WriteHeader and WriteDifat
    // need the starts that the earlier steps record. Running out of memory leaves the vector
    // empty.
    Image image(nodes_, shift_, out);
    HRESULT hr = image.LinkSiblings();
    if (FAILED(hr)) return hr;
    image.Size();
    image.WriteMiniStream();
    image.WriteLargeStreams();
    image.WriteMiniFat();
    image.WriteDirectory();
    image.WriteFat();
    image.WriteHeader();
    image.WriteDifat();
  } catch (const std::bad_alloc&) {
    out->clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CfbWriter::SaveToFile(const wchar_t* path) const {
  if (!path || !path[0]) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  // The image is complete in memory before the file is created, so a duplicate name or a lack of
  // memory leaves the disk alone. Write and Keep failures are both reported as QZ_E_WRITEFAILED.
  HRESULT hr = Save(&bytes);
  if (FAILED(hr)) return hr;
  // Over a file the compound file takes its place only once written whole.
  QzWholeFile file;
  hr = file.Create(path);
  if (FAILED(hr)) return hr;
  if (FAILED(file.Write(bytes.data(), bytes.size()))) return QZ_E_WRITEFAILED;
  return SUCCEEDED(file.Keep()) ? S_OK : QZ_E_WRITEFAILED;
}
