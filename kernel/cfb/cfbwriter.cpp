#include "kernel/cfb/cfbwriter.h"

#include <algorithm>
#include <cstring>

#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"

namespace {

using namespace cfb;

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

uint32_t Ceil(uint64_t bytes, uint32_t unit) { return static_cast<uint32_t>((bytes + unit - 1) / unit); }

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
  const size_t mid = from + (to - from) / 2;
  Links& l = (*links)[sorted[mid]];
  l.colour = !full && depth == deepest ? kRed : kBlack;
  l.left = Balance(sorted, from, mid, depth + 1, deepest, full, links);
  (*links)[sorted[mid]].right = Balance(sorted, mid + 1, to, depth + 1, deepest, full, links);
  return sorted[mid];
}

}  // namespace

CfbWriter::CfbWriter(uint32_t sectorShift) : shift_(sectorShift == kShift512 ? kShift512 : kShift4096) {
  nodes_.push_back(Node{L"Root Entry", kRoot, {}, {}, {}});
}

void CfbWriter::SetClassId(uint32_t storage, const GUID& classId) {
  if (storage < nodes_.size()) nodes_[storage].classId = classId;
}

HRESULT CfbWriter::Add(uint32_t parent, const std::wstring& name, uint8_t type, std::vector<uint8_t> data, uint32_t* id) {
  if (parent >= nodes_.size() || nodes_[parent].type == kStream) return E_INVALIDARG;
  if (name.empty() || name.size() > kMaxNameChars || name.find_first_of(L"/\\:!") != std::wstring::npos) return E_INVALIDARG;
  if (shift_ == kShift512 && data.size() > 0xFFFFFFFFull) return E_INVALIDARG;
  try {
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

HRESULT CfbWriter::Save(std::vector<uint8_t>* out) const {
  if (!out) return E_POINTER;
  try {
    const uint32_t ss = 1u << shift_;
    const size_t n = nodes_.size();
    std::vector<Links> links(n);
    // Sibling trees; two children of one name are refused.
    for (const Node& node : nodes_) {
      if (node.children.empty()) continue;
      std::vector<uint32_t> sorted = node.children;
      std::sort(sorted.begin(), sorted.end(),
                [&](uint32_t a, uint32_t b) { return Cfb_CompareNames(nodes_[a].name, nodes_[b].name) < 0; });
      for (size_t i = 1; i < sorted.size(); ++i)
        if (Cfb_CompareNames(nodes_[sorted[i - 1]].name, nodes_[sorted[i]].name) == 0) return E_INVALIDARG;
      int deepest = 0;
      while ((size_t{1} << (deepest + 1)) - 1 < sorted.size()) ++deepest;
      const bool full = ((sorted.size() + 1) & sorted.size()) == 0;
      const uint32_t top = Balance(sorted, 0, sorted.size(), 0, deepest, full, &links);
      links[&node - nodes_.data()].child = top;
    }
    // Mini stream and large streams.
    uint64_t miniBytes = 0;
    uint32_t largeSectors = 0;
    for (size_t i = 1; i < n; ++i) {
      const Node& node = nodes_[i];
      if (node.type != kStream || node.data.empty()) continue;
      if (node.data.size() < kMiniStreamCutoff) miniBytes += Ceil(node.data.size(), kMiniSectorBytes) * uint64_t{kMiniSectorBytes};
      else largeSectors += Ceil(node.data.size(), ss);
    }
    const uint32_t miniSectors = static_cast<uint32_t>(miniBytes / kMiniSectorBytes);
    const uint32_t miniStreamSectors = Ceil(miniBytes, ss);
    const uint32_t miniFatSectors = Ceil(uint64_t{miniSectors} * 4, ss);
    const uint32_t dirSectors = Ceil(uint64_t{n} * kEntryBytes, ss);
    const uint32_t dataSectors = miniStreamSectors + largeSectors + miniFatSectors + dirSectors;
    const uint32_t perSector = ss / 4;
    uint32_t fatSectors = 1, difatSectors = 0;
    for (;;) {
      const uint32_t total = dataSectors + fatSectors + difatSectors;
      const uint32_t needFat = Ceil(uint64_t{total} * 4, ss);
      const uint32_t needDifat = needFat > kHeaderDifatEntries ? Ceil(needFat - kHeaderDifatEntries, perSector - 1) : 0;
      if (needFat <= fatSectors && needDifat <= difatSectors) break;
      fatSectors = std::max(fatSectors, needFat);
      difatSectors = std::max(difatSectors, needDifat);
    }
    const uint32_t total = dataSectors + fatSectors + difatSectors;
    std::vector<uint32_t> fat(static_cast<size_t>(fatSectors) * perSector, kFreeSector);
    std::vector<uint8_t>& bytes = *out;
    bytes.assign((static_cast<size_t>(total) + 1) << shift_, 0);
    auto at = [&](uint32_t sector) { return bytes.data() + ((static_cast<size_t>(sector) + 1) << shift_); };
    auto chain = [&](uint32_t first, uint32_t count) {
      for (uint32_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
    };
    uint32_t next = 0;
    // The mini stream: small streams back to back in 64-byte sectors.
    const uint32_t miniStart = next;
    std::vector<uint32_t> miniFat(static_cast<size_t>(miniFatSectors) * perSector, kFreeSector);
    uint32_t miniNext = 0;
    std::vector<uint8_t> miniStream(static_cast<size_t>(miniStreamSectors) << shift_, 0);
    for (size_t i = 1; i < n; ++i) {
      const Node& node = nodes_[i];
      if (node.type != kStream || node.data.empty() || node.data.size() >= kMiniStreamCutoff) continue;
      const uint32_t count = Ceil(node.data.size(), kMiniSectorBytes);
      links[i].start = miniNext;
      for (uint32_t k = 0; k < count; ++k) miniFat[miniNext + k] = k + 1 < count ? miniNext + k + 1 : kEndOfChain;
      std::memcpy(miniStream.data() + static_cast<size_t>(miniNext) * kMiniSectorBytes, node.data.data(), node.data.size());
      miniNext += count;
    }
    if (miniStreamSectors) {
      std::memcpy(at(miniStart), miniStream.data(), miniStream.size());
      chain(miniStart, miniStreamSectors);
      links[0].start = miniStart;
    }
    next += miniStreamSectors;
    for (size_t i = 1; i < n; ++i) {
      const Node& node = nodes_[i];
      if (node.type != kStream || node.data.size() < kMiniStreamCutoff) continue;
      const uint32_t count = Ceil(node.data.size(), ss);
      links[i].start = next;
      std::memcpy(at(next), node.data.data(), node.data.size());
      chain(next, count);
      next += count;
    }
    const uint32_t miniFatStart = miniFatSectors ? next : kEndOfChain;
    for (uint32_t k = 0; k < miniFatSectors; ++k)
      for (uint32_t e = 0; e < perSector; ++e) Put32(at(next + k) + 4 * e, miniFat[static_cast<size_t>(k) * perSector + e]);
    if (miniFatSectors) chain(next, miniFatSectors);
    next += miniFatSectors;
    const uint32_t dirStart = next;
    for (size_t i = 0; i < static_cast<size_t>(dirSectors) * (ss / kEntryBytes); ++i) {
      uint8_t* p = at(dirStart) + i * kEntryBytes;
      if (i >= n) {
        Put32(p + kEntLeft, kNoEntry);
        Put32(p + kEntRight, kNoEntry);
        Put32(p + kEntChild, kNoEntry);
        continue;
      }
      const Node& node = nodes_[i];
      for (size_t c = 0; c < node.name.size(); ++c) Put16(p + 2 * c, node.name[c]);
      Put16(p + kEntNameLength, static_cast<uint32_t>((node.name.size() + 1) * 2));
      p[kEntType] = node.type;
      p[kEntColour] = i == 0 ? kBlack : links[i].colour;
      Put32(p + kEntLeft, links[i].left);
      Put32(p + kEntRight, links[i].right);
      Put32(p + kEntChild, links[i].child);
      if (node.type != kStream) std::memcpy(p + kEntClassId, &node.classId, sizeof(GUID));
      const uint64_t size = i == 0 ? miniBytes : node.type == kStream ? node.data.size() : 0;
      Put32(p + kEntStart, size || i == 0 ? links[i].start : (node.type == kStream ? kEndOfChain : 0));
      if (i == 0 && !miniBytes) Put32(p + kEntStart, kEndOfChain);
      Put64(p + kEntSize, size);
    }
    chain(dirStart, dirSectors);
    next += dirSectors;
    const uint32_t fatStart = next;
    for (uint32_t k = 0; k < fatSectors; ++k) fat[fatStart + k] = kFatSector;
    next += fatSectors;
    const uint32_t difatStart = next;
    for (uint32_t k = 0; k < difatSectors; ++k) fat[difatStart + k] = kDifatSector;
    for (uint32_t k = 0; k < fatSectors; ++k)
      for (uint32_t e = 0; e < perSector; ++e) Put32(at(fatStart + k) + 4 * e, fat[static_cast<size_t>(k) * perSector + e]);
    // Header.
    uint8_t* h = bytes.data();
    std::memcpy(h, kSignature, sizeof kSignature);
    Put16(h + kOffMinorVersion, kMinorVersion);
    Put16(h + kOffMajorVersion, shift_ == kShift512 ? 3 : 4);
    Put16(h + kOffByteOrder, kByteOrderMark);
    Put16(h + kOffSectorShift, shift_);
    Put16(h + kOffMiniShift, kMiniShift);
    Put32(h + kOffDirSectorCount, shift_ == kShift512 ? 0 : dirSectors);
    Put32(h + kOffFatSectorCount, fatSectors);
    Put32(h + kOffFirstDirSector, dirStart);
    Put32(h + kOffMiniCutoff, kMiniStreamCutoff);
    Put32(h + kOffFirstMiniFat, miniFatStart);
    Put32(h + kOffMiniFatCount, miniFatSectors);
    Put32(h + kOffFirstDifat, difatSectors ? difatStart : kEndOfChain);
    Put32(h + kOffDifatCount, difatSectors);
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) Put32(h + kOffDifat + 4 * i, i < fatSectors ? fatStart + i : kFreeSector);
    uint32_t listed = std::min(fatSectors, kHeaderDifatEntries);
    for (uint32_t k = 0; k < difatSectors; ++k) {
      uint8_t* p = at(difatStart + k);
      for (uint32_t e = 0; e + 1 < perSector; ++e, ++listed) Put32(p + 4 * e, listed < fatSectors ? fatStart + listed : kFreeSector);
      Put32(p + 4 * (perSector - 1), k + 1 < difatSectors ? difatStart + k + 1 : kEndOfChain);
    }
  } catch (const std::bad_alloc&) {
    out->clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CfbWriter::SaveToFile(const wchar_t* path) const {
  if (!path || !path[0]) return E_INVALIDARG;
  std::vector<uint8_t> bytes;
  HRESULT hr = Save(&bytes);
  if (FAILED(hr)) return hr;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  size_t at = 0;
  while (SUCCEEDED(hr) && at < bytes.size()) {
    DWORD wrote = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 24));
    if (!WriteFile(file, bytes.data() + at, want, &wrote, nullptr) || wrote == 0) hr = QZ_E_WRITEFAILED;
    at += wrote;
  }
  CloseHandle(file);
  if (FAILED(hr)) DeleteFileW(path);
  return hr;
}
