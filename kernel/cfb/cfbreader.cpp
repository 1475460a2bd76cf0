/*
 * Parses a compound file held whole in memory and serves lookups and stream reads from it.
 * OpenFile reads the bytes and passes them to Open, which drops the state of an earlier file and
 * then reads header, allocation table, directory and mini stream, in that order because each step
 * relies on the ones before. FindChild and Children then turn a storage's id into entry ids, and
 * ReadStream turns a stream's id into its bytes. Sector numbers from the file are checked against
 * the sector count before they index a table.
 */
#include "kernel/cfb/cfbreader.h"

#include <algorithm>
#include <cstring>

#include "kernel/cfb/cfbformat.h"

namespace {

using namespace cfb;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened before the shift, since shifting a byte of 0x80 or more by 24 would
// overflow a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint64_t U64(const uint8_t* p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

wchar_t Upper(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - 32);
  // Covers the accented Latin-1 letters. 0xF7 is the division sign and has no upper case; taking
  // 32 from it would make it equal to the multiplication sign 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 32);
  return c;
}

// Largest file read: the stream sizes of the directory are 32-bit in the
// version 3 layout, and the whole file is held in memory.
constexpr uint64_t kMaxFileBytes = 0x7FFFFFFF;

}  // namespace

// Orders by length first and only then by upper-cased characters, as the directory's trees are
// sorted: "Z" comes before "AA". FindChild steers by this order, so a plain alphabetical compare
// would send it down the wrong branch.
int Cfb_CompareNames(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const wchar_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

HRESULT CfbReader::OpenFile(const wchar_t* path) {
  if (!path || !path[0]) return E_INVALIDARG;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  LARGE_INTEGER size{};
  HRESULT hr = S_OK;
  std::vector<uint8_t> bytes;
  if (!GetFileSizeEx(file, &size)) hr = HRESULT_FROM_WIN32(GetLastError());
  else if (static_cast<uint64_t>(size.QuadPart) > kMaxFileBytes) hr = CFB_E_CORRUPT;
  if (SUCCEEDED(hr)) {
    try {
      bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (...) {
      hr = E_OUTOFMEMORY;
    }
  }
  size_t at = 0;
  while (SUCCEEDED(hr) && at < bytes.size()) {
    DWORD got = 0;
    // Reads at most 16 MiB per call; a short read just moves the position on, and the loop asks
    // for the rest.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 24));
    if (!ReadFile(file, bytes.data() + at, want, &got, nullptr)) hr = HRESULT_FROM_WIN32(GetLastError());
    else if (got == 0) hr = CFB_E_CORRUPT;
    at += got;
  }
  CloseHandle(file);
  return SUCCEEDED(hr) ? Open(std::move(bytes)) : hr;
}

HRESULT CfbReader::Open(std::vector<uint8_t> bytes) {
  bytes_ = std::move(bytes);
  fat_.clear();
  miniFat_.clear();
  miniStream_.clear();
  entries_.clear();
  // These lists hold entry ids of the previous file, which mean nothing in the new one.
  sortedChildren_.clear();
  try {
    HRESULT hr = ReadHeader();
    if (SUCCEEDED(hr)) hr = ReadFat();
    if (SUCCEEDED(hr)) hr = ReadDirectory();
    if (SUCCEEDED(hr)) hr = ReadMiniFat();
    // A failure part-way must not leave a half-checked directory behind for lookups to use.
    if (FAILED(hr)) entries_.clear();
    return hr;
  } catch (const std::bad_alloc&) {
    entries_.clear();
    return E_OUTOFMEMORY;
  }
}

HRESULT CfbReader::ReadHeader() {
  if (bytes_.size() < kHeaderBytes || std::memcmp(bytes_.data(), kSignature, sizeof kSignature) != 0) return CFB_E_CORRUPT;
  const uint8_t* h = bytes_.data();
  if (U16(h + kOffByteOrder) != kByteOrderMark) return CFB_E_CORRUPT;
  shift_ = U16(h + kOffSectorShift);
  if (shift_ != kShift512 && shift_ != kShift4096) return CFB_E_CORRUPT;
  if (U16(h + kOffMiniShift) != kMiniShift || U32(h + kOffMiniCutoff) != kMiniStreamCutoff) return CFB_E_CORRUPT;
  const uint64_t sectorBytes = 1ull << shift_;
  // Keeps the subtraction below from wrapping: the header takes up one whole sector, 4096 bytes in
  // a file with 4096-byte sectors.
  if (bytes_.size() < sectorBytes) return CFB_E_CORRUPT;
  // Rounds up so that a last sector cut short still counts. With 512-byte sectors a file of 1300
  // bytes has 788 after the header, which gives 2 sectors, the second holding only 276 bytes.
  sectorCount_ = static_cast<uint32_t>((bytes_.size() - sectorBytes + sectorBytes - 1) / sectorBytes);
  fatSectors_ = U32(h + kOffFatSectorCount);
  firstDir_ = U32(h + kOffFirstDirSector);
  firstMiniFat_ = U32(h + kOffFirstMiniFat);
  miniFatSectors_ = U32(h + kOffMiniFatCount);
  firstDifat_ = U32(h + kOffFirstDifat);
  difatSectors_ = U32(h + kOffDifatCount);
  // Bounding the counts by the sectors present also bounds the tables that are sized from them
  // later.
  if (fatSectors_ == 0 || fatSectors_ > sectorCount_ || difatSectors_ > sectorCount_ || miniFatSectors_ > sectorCount_)
    return CFB_E_CORRUPT;
  return S_OK;
}

// Returns the sector's first byte, or null when the number is out of range. Sector 0 follows the
// header, so with 512-byte sectors it starts at byte 512.
const uint8_t* CfbReader::Sector(uint32_t sector) const {
  if (sector >= sectorCount_) return nullptr;
  const uint64_t at = (static_cast<uint64_t>(sector) + 1) << shift_;
  // The last sector may be cut short; the caller reads only up to the end.
  return at < bytes_.size() ? bytes_.data() + at : nullptr;
}

HRESULT CfbReader::ReadFat() {
  const uint32_t perSector = SectorBytes() / 4;
  std::vector<uint32_t> fatSectors;
  fatSectors.reserve(fatSectors_);
  // The header itself lists up to 109 table sectors, from byte 76 to exactly its end at 512. Only
  // a file with more of them needs the chain followed below.
  for (uint32_t i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatSectors_; ++i)
    fatSectors.push_back(U32(bytes_.data() + kOffDifat + 4 * i));
  uint32_t difat = firstDifat_;
  std::vector<bool> seen(sectorCount_, false);
  for (uint32_t n = 0; fatSectors.size() < fatSectors_; ++n) {
    // Three ways for the chain to be broken: longer than the header says, pointing outside the
    // file, or returning to a sector already used.
    if (n >= difatSectors_ || difat >= sectorCount_ || seen[difat]) return CFB_E_CORRUPT;
    seen[difat] = true;
    const uint8_t* s = Sector(difat);
    if (!s || bytes_.data() + bytes_.size() - s < static_cast<std::ptrdiff_t>(SectorBytes())) return CFB_E_CORRUPT;
    // The last slot of the sector is not a table sector but the number of the next list sector, so
    // a 512-byte sector lists 127.
    for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatSectors_; ++i) fatSectors.push_back(U32(s + 4 * i));
    difat = U32(s + 4 * (perSector - 1));
  }
  // Entries that a cut-short table sector lacks stay marked free. Chain refuses that mark as out
  // of range, so no chain runs on through them.
  fat_.assign(static_cast<size_t>(fatSectors_) * perSector, kFreeSector);
  for (uint32_t i = 0; i < fatSectors_; ++i) {
    const uint8_t* s = Sector(fatSectors[i]);
    if (!s) return CFB_E_CORRUPT;
    const size_t available = std::min<size_t>(SectorBytes(), bytes_.data() + bytes_.size() - s) / 4;
    for (size_t k = 0; k < available; ++k) fat_[static_cast<size_t>(i) * perSector + k] = U32(s + 4 * k);
  }
  return S_OK;
}

HRESULT CfbReader::Chain(uint32_t start, std::vector<uint32_t>* sectors) const {
  sectors->clear();
  // A sector must both exist in the file and have a table entry. A list that already holds this
  // many sectors and still goes on must have repeated one, which is how a cycle is found without
  // marking visits. A start of kEndOfChain gives an empty list and S_OK.
  const uint32_t limit = std::min<uint32_t>(sectorCount_, static_cast<uint32_t>(fat_.size()));
  for (uint32_t s = start; s != kEndOfChain; s = fat_[s]) {
    if (s >= limit || sectors->size() >= limit) return CFB_E_CORRUPT;  // out of range, or a cycle
    sectors->push_back(s);
  }
  return S_OK;
}

HRESULT CfbReader::MiniChain(uint32_t start, std::vector<uint32_t>* sectors) const {
  sectors->clear();
  // Counts only mini sectors that lie wholly inside miniStream_, so ReadStream can copy from them
  // without another bounds check. A mini stream of 200 bytes offers 3.
  const size_t limit = std::min<size_t>(miniFat_.size(), miniStream_.size() / kMiniSectorBytes);
  for (uint32_t s = start; s != kEndOfChain; s = miniFat_[s]) {
    if (s >= limit || sectors->size() >= limit) return CFB_E_CORRUPT;
    sectors->push_back(s);
  }
  return S_OK;
}

HRESULT CfbReader::ReadDirectory() {
  std::vector<uint32_t> chain;
  HRESULT hr = Chain(firstDir_, &chain);
  if (FAILED(hr)) return hr;
  if (chain.empty()) return CFB_E_CORRUPT;
  const uint32_t perSector = SectorBytes() / kEntryBytes;
  entries_.reserve(chain.size() * perSector);
  for (uint32_t sector : chain) {
    const uint8_t* s = Sector(sector);
    if (!s) return CFB_E_CORRUPT;
    const size_t available = std::min<size_t>(SectorBytes(), bytes_.data() + bytes_.size() - s) / kEntryBytes;
    // Adds a full set of entries even for a cut-short sector, because links name entries by
    // position: with 4 per 512-byte sector, id 5 is the second entry of the second sector.
    for (size_t k = 0; k < perSector; ++k) {
      CfbEntry e;
      if (k < available) {
        const uint8_t* p = s + k * kEntryBytes;
        e.type = p[kEntType];
        e.colour = p[kEntColour];
        const uint16_t nameBytes = U16(p + kEntNameLength);
        if (e.type != kUnused) {
          if (e.type != kStorage && e.type != kStream && e.type != kRoot) return CFB_E_CORRUPT;
          if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2) return CFB_E_CORRUPT;
          // The length is in bytes and includes the terminating zero, which the loop leaves out: a
          // length of 10 gives the four characters at offsets 0, 2, 4 and 6.
          for (uint16_t i = 0; i + 2 < nameBytes; i += 2) e.name.push_back(static_cast<wchar_t>(U16(p + i)));
        }
        e.left = U32(p + kEntLeft);
        e.right = U32(p + kEntRight);
        e.child = U32(p + kEntChild);
        std::memcpy(&e.classId, p + kEntClassId, sizeof(GUID));
        e.start = U32(p + kEntStart);
        // Files with 512-byte sectors take only the low half of the size field; the upper half is
        // ignored.
        e.size = shift_ == kShift512 ? U32(p + kEntSize) : U64(p + kEntSize);
      }
      entries_.push_back(std::move(e));
    }
  }
  if (entries_[0].type != kRoot) return CFB_E_CORRUPT;
  // Links can point forward, so they are checked only once the number of entries is known.
  for (const CfbEntry& e : entries_) {
    if (e.type == kUnused) continue;
    for (uint32_t link : {e.left, e.right, e.child})
      if (link != kNoEntry && link >= entries_.size()) return CFB_E_CORRUPT;
  }
  return S_OK;
}

HRESULT CfbReader::ReadMiniFat() {
  // The mini stream lives in the root entry's chain.
  const CfbEntry& root = entries_[0];
  std::vector<uint32_t> chain;
  HRESULT hr = S_OK;
  if (root.size > 0) {
    hr = Chain(root.start, &chain);
    if (FAILED(hr)) return hr;
    // Ensures that chain[i] below stays in range, and refuses an impossible size before memory is
    // taken for it.
    if (root.size > static_cast<uint64_t>(chain.size()) << shift_) return CFB_E_CORRUPT;
    miniStream_.resize(static_cast<size_t>(root.size));
    for (size_t i = 0, at = 0; at < miniStream_.size(); ++i) {
      const uint8_t* s = Sector(chain[i]);
      const size_t want = std::min<size_t>(SectorBytes(), miniStream_.size() - at);
      if (!s || static_cast<size_t>(bytes_.data() + bytes_.size() - s) < want) return CFB_E_CORRUPT;
      std::memcpy(miniStream_.data() + at, s, want);
      at += want;
    }
  }
  // Without a mini table miniFat_ stays empty, and MiniChain then refuses any start but
  // kEndOfChain.
  if (miniFatSectors_ == 0) return S_OK;
  hr = Chain(firstMiniFat_, &chain);
  if (FAILED(hr)) return hr;
  if (chain.size() < miniFatSectors_) return CFB_E_CORRUPT;
  const uint32_t perSector = SectorBytes() / 4;
  miniFat_.assign(static_cast<size_t>(miniFatSectors_) * perSector, kFreeSector);
  for (uint32_t i = 0; i < miniFatSectors_; ++i) {
    const uint8_t* s = Sector(chain[i]);
    if (!s) return CFB_E_CORRUPT;
    const size_t available = std::min<size_t>(SectorBytes(), bytes_.data() + bytes_.size() - s) / 4;
    for (size_t k = 0; k < available; ++k) miniFat_[static_cast<size_t>(i) * perSector + k] = U32(s + 4 * k);
  }
  return S_OK;
}

// Lists the entries directly inside a storage, left subtree, node, right subtree: a child 3 with
// left 1 and right 5 gives 1, 3, 5. Entries of nested storages are not included, since their own
// child links are not followed.
HRESULT CfbReader::Children(uint32_t storage, std::vector<uint32_t>* ids) const {
  if (!ids) return E_POINTER;
  ids->clear();
  const CfbEntry* parent = Entry(storage);
  if (!parent || (parent->type != kStorage && parent->type != kRoot)) return E_INVALIDARG;
  // An in-order walk with an explicit stack; an entry met twice is a cycle.
  std::vector<uint32_t> stack;
  std::vector<bool> seen;
  uint32_t at = parent->child;
  while (at != kNoEntry || !stack.empty()) {
    while (at != kNoEntry) {
      // Allocated on the first node, so an empty storage costs nothing.
      if (seen.empty()) seen.assign(entries_.size(), false);
      if (at >= entries_.size() || seen[at] || entries_[at].type == kUnused || at == kRootId) return CFB_E_CORRUPT;
      seen[at] = true;
      stack.push_back(at);
      at = entries_[at].left;
    }
    const uint32_t node = stack.back();
    stack.pop_back();
    ids->push_back(node);
    at = entries_[node].right;
  }
  return S_OK;
}

// Walks down the tree, and if that misses, searches a sorted list of all children. The list is
// built once per storage and kept in sortedChildren_, so this const method does change the reader.
HRESULT CfbReader::FindChild(uint32_t storage, const wchar_t* name, uint32_t* id) const {
  if (!name || !id) return E_POINTER;
  const CfbEntry* parent = Entry(storage);
  if (!parent || (parent->type != kStorage && parent->type != kRoot)) return E_INVALIDARG;
  const std::wstring wanted = name;
  // The tree's own order first; a tree out of order is searched whole.
  uint32_t at = parent->child;
  // The step limit ends the walk if the links form a cycle; Children then reports the cycle as
  // corrupt.
  for (size_t steps = 0; at != kNoEntry && at < entries_.size() && steps < entries_.size(); ++steps) {
    const int order = Cfb_CompareNames(wanted, entries_[at].name);
    if (order == 0 && entries_[at].type != kUnused) {
      *id = at;
      return S_OK;
    }
    // A wanted "AB" met with "Z" goes right, because the longer name sorts later.
    at = order < 0 ? entries_[at].left : entries_[at].right;
  }
  auto sorted = sortedChildren_.find(storage);
  if (sorted == sortedChildren_.end()) {
    std::vector<uint32_t> all;
    const HRESULT hr = Children(storage, &all);
    if (FAILED(hr)) return hr;
    std::sort(all.begin(), all.end(),
              [&](uint32_t a, uint32_t b) { return Cfb_CompareNames(entries_[a].name, entries_[b].name) < 0; });
    sorted = sortedChildren_.emplace(storage, std::move(all)).first;
  }
  const std::vector<uint32_t>& ids = sorted->second;
  const auto found = std::lower_bound(ids.begin(), ids.end(), wanted, [&](uint32_t a, const std::wstring& name) {
    return Cfb_CompareNames(entries_[a].name, name) < 0;
  });
  if (found != ids.end() && Cfb_CompareNames(entries_[*found].name, wanted) == 0) {
    *id = *found;
    return S_OK;
  }
  return CFB_E_NOTFOUND;
}

HRESULT CfbReader::ReadStream(uint32_t id, std::vector<uint8_t>* out) const {
  if (!out) return E_POINTER;
  out->clear();
  const CfbEntry* e = Entry(id);
  if (!e || e->type != kStream) return E_INVALIDARG;
  if (e->size == 0) return S_OK;
  std::vector<uint32_t> chain;
  try {
    // Size alone decides where the data lives: 4095 bytes are in the mini stream, 4096 in regular
    // sectors. The same start number means a different place in each.
    if (e->size < kMiniStreamCutoff) {
      HRESULT hr = MiniChain(e->start, &chain);
      if (FAILED(hr)) return hr;
      if (e->size > static_cast<uint64_t>(chain.size()) * kMiniSectorBytes) return CFB_E_CORRUPT;
      out->resize(static_cast<size_t>(e->size));
      for (size_t i = 0, at = 0; at < out->size(); ++i) {
        // The last piece may be partial: 100 bytes take 64 from the first mini sector and 36 from
        // the second.
        const size_t want = std::min<size_t>(kMiniSectorBytes, out->size() - at);
        std::memcpy(out->data() + at, miniStream_.data() + static_cast<size_t>(chain[i]) * kMiniSectorBytes, want);
        at += want;
      }
      return S_OK;
    }
    HRESULT hr = Chain(e->start, &chain);
    if (FAILED(hr)) return hr;
    if (e->size > static_cast<uint64_t>(chain.size()) << shift_) return CFB_E_CORRUPT;
    out->resize(static_cast<size_t>(e->size));
    for (size_t i = 0, at = 0; at < out->size(); ++i) {
      const uint8_t* s = Sector(chain[i]);
      const size_t want = std::min<size_t>(SectorBytes(), out->size() - at);
      // Compares with the bytes wanted, not a whole sector, so a file that ends right after the
      // stream's last byte still reads. The output is emptied on failure so that no partial stream
      // is returned.
      if (!s || static_cast<size_t>(bytes_.data() + bytes_.size() - s) < want) {
        out->clear();
        return CFB_E_CORRUPT;
      }
      std::memcpy(out->data() + at, s, want);
      at += want;
    }
  } catch (const std::bad_alloc&) {
    out->clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
