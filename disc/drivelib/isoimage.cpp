/*
 * Builds an ISO 9660 image with a second, Joliet, set of directories and streams it to a sink.
 * AddFile grows a tree of nodes that refer to each other by index, with the root at 0; Lay then
 * fixes names, folder numbers and sectors, and Write sends the bytes. Both volumes have their own
 * path tables and directories but point at the same file data. Lay must follow the last AddFile
 * and precede any writing. The writers must send the pieces in just the order and sizes that Lay
 * counted, since the sector numbers are already in the records.
 */
#include "disc/drivelib/isoimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

namespace {

constexpr uint8_t kDescriptorPrimary = 1, kDescriptorSupplementary = 2, kDescriptorTerminator = 255;
constexpr uint8_t kFlagDirectory = 0x02;
// The identifier starts at byte 33 of a directory record. A folder's own record has a one-byte
// identifier and so takes 34 bytes.
constexpr size_t kRecordFixedBytes = 33;
constexpr size_t kSelfRecordBytes = 34;
constexpr uint32_t kDescriptorSectors = 3;  // primary, Joliet, terminator
// A whole number of sectors, 32, so that only the last piece of a file can need padding.
constexpr size_t kFileChunkBytes = 64 * 1024;
constexpr char kStandardId[] = "CD001";
constexpr char kApplicationId[] = "TAVRO";
// Added when directory records are built; the stored primary names go without it.
constexpr char kFileVersion[] = ";1";
// UCS-2 level 3 for the Joliet volume.
constexpr uint8_t kJolietEscape[] = {'%', '/', 'E'};

// Rounds up: 2,049 bytes take two sectors, and 0 bytes take none.
uint32_t SectorsOf(uint64_t bytes) { return static_cast<uint32_t>((bytes + kIsoSectorBytes - 1) / kIsoSectorBytes); }

void Le16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Be16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
void Le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Be32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * (3 - i)));
}
// ISO 9660 stores many numbers twice, little-endian first: the 16-bit value 1 becomes 01 00 00 01.
void Both16(uint8_t* p, uint16_t v) { Le16(p, v), Be16(p + 2, v); }
void Both32(uint8_t* p, uint32_t v) { Le32(p, v), Be32(p + 4, v); }

// A text field of a descriptor: the characters, then spaces.
void Chars(uint8_t* p, size_t width, const std::string& text) {
  std::memset(p, ' ', width);
  std::memcpy(p, text.data(), std::min(width, text.size()));
}
// The same field in UCS-2, big-endian, padded with UCS-2 spaces.
void Wide(uint8_t* p, size_t width, const std::wstring& text) {
  // Works in pairs of bytes, so the last byte of a field of odd width, such as 37, is left as it
  // was.
  for (size_t i = 0; i + 1 < width; i += 2) Be16(p + i, i / 2 < text.size() ? uint16_t(text[i / 2]) : uint16_t(' '));
}

std::string UcsBytes(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += char(uint16_t(c) >> 8), out += char(uint16_t(c) & 0xFF);
  return out;
}

// "YYYYMMDDHHMMSScc" and the offset from GMT in quarter hours.
void LongDate(uint8_t* p, const SYSTEMTIME* when) {
  // Sixteen digits '0' and a zero byte are the standard's way of saying that no date is given.
  if (!when) {
    std::memset(p, '0', 16);
    p[16] = 0;
    return;
  }
  char text[20];
  std::snprintf(text, sizeof(text), "%04u%02u%02u%02u%02u%02u%02u", when->wYear, when->wMonth, when->wDay, when->wHour,
                when->wMinute, when->wSecond, when->wMilliseconds / 10);
  // Takes the sixteen digits without the terminator; the seventeenth byte is the offset from GMT.
  std::memcpy(p, text, 16);
  p[16] = 0;
}

// The primary volume knows only capitals, digits and the underscore, so "my-file" becomes
// "MY_FILE". Different names can become equal this way, which Unique settles.
char DCharacter(wchar_t c) {
  if (c >= L'a' && c <= L'z') return char(c - L'a' + 'A');
  if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_') return char(c);
  return '_';
}

// Joliet forbids these in names.
wchar_t JolietCharacter(wchar_t c) {
  return c < 0x20 || c == L'*' || c == L'/' || c == L':' || c == L';' || c == L'?' || c == L'\\' ? L'_' : c;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  // The comparison ignores case, so "Readme" and "README" are the same name in a folder.
  return a.size() == b.size() && CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// A primary name made different from the others of its folder: digits
// replace the end of its stem.
std::string Unique(const std::string& name, bool directory, const std::vector<std::string>& taken) {
  if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  const size_t dot = directory ? std::string::npos : name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  for (unsigned n = 1;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    // The extension here includes its dot. With ".TXT" and "_1" the stem keeps at most
    // kIsoMostPrimaryChars - 6 characters, so a second "README.TXT" becomes "README_1.TXT".
    const size_t room = kIsoMostPrimaryChars - extension.size();
    const std::string candidate = stem.substr(0, std::min(stem.size(), room - suffix.size())) + suffix + extension;
    if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
  }
}

}  // namespace

std::string IsoImage::PrimaryName(const std::wstring& name, bool directory) {
  // Only the last dot of a file name separates the extension; earlier ones, and those in folder
  // names, become underscores. "a.b.txt" gives "A_B.TXT".
  const size_t dot = directory ? std::wstring::npos : name.rfind(L'.');
  std::string stem, extension;
  for (size_t i = 0; i < (dot == std::wstring::npos ? name.size() : dot); ++i) stem += DCharacter(name[i]);
  if (dot != std::wstring::npos)
    for (size_t i = dot + 1; i < name.size(); ++i) extension += DCharacter(name[i]);
  if (directory) return stem.substr(0, kIsoMostPrimaryChars + 1);
  // The extension keeps up to eight characters; the stem the rest.
  extension = extension.substr(0, 8);
  // The 1 is for the dot, which is written even without an extension: "readme" becomes "README.".
  stem = stem.substr(0, kIsoMostPrimaryChars - 1 - extension.size());
  if (stem.empty() && extension.empty()) stem = "_";
  return stem + "." + extension;
}

int IsoImage::FindChild(int directory, const std::wstring& name) const {
  for (int child : nodes_[size_t(directory)].children)
    if (SameName(nodes_[size_t(child)].name, name)) return child;
  return -1;
}

HRESULT IsoImage::AddFile(const std::wstring& source, const std::wstring& discPath) {
  // A later file would have no sector and would upset the sizes already counted.
  if (laid_) return E_UNEXPECTED;
  std::vector<std::wstring> parts;
  // One leading backslash is optional. A second one, a doubled one inside, a closing one or an
  // empty path leaves an empty part, which is refused below.
  size_t from = discPath.empty() || discPath[0] != L'\\' ? 0 : 1;
  for (;;) {
    const size_t slash = discPath.find(L'\\', from);
    parts.push_back(discPath.substr(from, slash == std::wstring::npos ? std::wstring::npos : slash - from));
    if (slash == std::wstring::npos) break;
    from = slash + 1;
  }
  for (std::wstring& part : parts) {
    if (part.empty()) return E_INVALIDARG;
    if (part.size() > kIsoMostJolietChars) return QZ_E_DISC_NAMETOOLONG;
    // Each character is replaced by exactly one other, so the length just checked still holds. The
    // searches below compare the replaced names.
    for (wchar_t& c : part) c = JolietCharacter(c);
  }
  if (int(parts.size()) > kIsoMostDirectoryLevels) return QZ_E_DISC_TOODEEP;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &data)) return HRESULT_FROM_WIN32(GetLastError());
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return E_INVALIDARG;
  // This size is what the layout uses; WriteFiles fails if the file has become shorter by then.
  const uint64_t size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  if (size > kIsoLargestFileBytes) return QZ_E_DISC_FILETOOLARGE;
  // The folders on the way that are there, then those to make: a name
  // refused leaves the tree as it was.
  int at = 0;
  size_t made = 0;
  // Walks down only the folders already present and changes nothing. For "A\B\c.txt" with only A
  // in the tree it stops with made at 1, and the second loop makes B.
  for (; made + 1 < parts.size(); ++made) {
    const int child = FindChild(at, parts[made]);
    if (child < 0) break;
    if (!nodes_[size_t(child)].directory) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    at = child;
  }
  // The file's name can clash only when its whole folder path was there already, as a new folder
  // is empty.
  if (made + 1 == parts.size() && FindChild(at, parts.back()) >= 0) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  for (; made + 1 < parts.size(); ++made) {
    Node folder;
    folder.name = parts[made];
    folder.directory = true;
    folder.parent = at;
    folder.level = nodes_[size_t(at)].level + 1;
    const int child = int(nodes_.size());
    // Adding a node may move the vector's storage, so the parent is looked up again by index
    // afterwards and no reference is held across this call.
    nodes_.push_back(folder);
    nodes_[size_t(at)].children.push_back(child);
    at = child;
  }
  Node file;
  file.name = parts.back();
  file.source = source;
  file.size = size;
  file.parent = at;
  file.level = nodes_[size_t(at)].level + 1;
  nodes_.push_back(file);
  nodes_[size_t(at)].children.push_back(int(nodes_.size() - 1));
  return S_OK;
}

std::vector<int> IsoImage::Sorted(int directory, bool joliet) const {
  // Sorts a copy; the node keeps its children in the order they were added, on which the naming in
  // Lay depends.
  std::vector<int> children = nodes_[size_t(directory)].children;
  std::sort(children.begin(), children.end(), [&](int a, int b) {
    const Node& x = nodes_[size_t(a)];
    const Node& y = nodes_[size_t(b)];
    // The two volumes sort by different names, so a folder can have a different place and number
    // in each.
    if (!joliet) return x.isoName < y.isoName;
    return std::lexicographical_compare(x.name.begin(), x.name.end(), y.name.begin(), y.name.end(),
                                        [](wchar_t l, wchar_t r) { return uint16_t(l) < uint16_t(r); });
  });
  return children;
}

// The path table's order: level by level, each folder's subfolders after
// those of the folders numbered before it, by their identifiers.
void IsoImage::Number(Tree& tree, bool joliet) const {
  // Works through a queue from the root. A root with folders A and B, where A holds C, gives root
  // 1, A 2, B 3 and C 4. The number stays 0 for files.
  tree.order.clear();
  tree.number.assign(nodes_.size(), 0);
  std::deque<int> queue{0};
  while (!queue.empty()) {
    const int d = queue.front();
    queue.pop_front();
    tree.order.push_back(d);
    tree.number[size_t(d)] = int(tree.order.size());
    for (int child : Sorted(d, joliet))
      if (nodes_[size_t(child)].directory) queue.push_back(child);
  }
  uint32_t bytes = 0;
  for (int d : tree.order) {
    // Must agree with the entries PathTable builds: eight bytes, the identifier and a zero byte to
    // make it even. "MUSIC" takes 14 bytes in the primary table, and 18 in the Joliet one at two
    // bytes a character.
    const size_t id = d == 0 ? 1 : joliet ? nodes_[size_t(d)].name.size() * 2 : nodes_[size_t(d)].isoName.size();
    bytes += uint32_t(8 + id + (id & 1));
  }
  tree.pathTableBytes = bytes;
}

std::vector<uint8_t> IsoImage::Record(int node, const uint8_t* id, size_t idBytes, bool joliet) const {
  const Node& n = nodes_[size_t(node)];
  // Keeps the record's length even: the 12-byte identifier "README.TXT;1" gives 33 + 12 + 1 = 46
  // bytes.
  const size_t length = kRecordFixedBytes + idBytes + ((idBytes & 1) ? 0 : 1);
  std::vector<uint8_t> r(length, 0);
  r[0] = uint8_t(length);
  // A folder has a separate extent in each volume, while a file has one that both share.
  const uint32_t extent = n.directory && joliet ? n.jolietExtent : n.extent;
  const uint32_t bytes = n.directory ? (joliet ? n.jolietBytes : n.bytes) : uint32_t(n.size);
  Both32(&r[2], extent);
  Both32(&r[10], bytes);
  // The year is one byte, counted from 1900: 2000 is stored as 100.
  r[18] = uint8_t(when_.wYear - 1900);
  r[19] = uint8_t(when_.wMonth);
  r[20] = uint8_t(when_.wDay);
  r[21] = uint8_t(when_.wHour);
  r[22] = uint8_t(when_.wMinute);
  r[23] = uint8_t(when_.wSecond);
  r[24] = 0;  // GMT
  r[25] = n.directory ? kFlagDirectory : 0;
  Both16(&r[28], 1);
  r[32] = uint8_t(idBytes);
  std::memcpy(&r[33], id, idBytes);
  return r;
}

// A folder's records: itself, its parent, then its entries; no record
// crosses a sector's end.
std::vector<uint8_t> IsoImage::Records(int directory, bool joliet) const {
  std::vector<uint8_t> out;
  auto append = [&](const std::vector<uint8_t>& r) {
    const size_t used = out.size() % kIsoSectorBytes;
    // With 2,020 bytes used, a 46-byte record would cross the end at 2,048, so 28 zero bytes come
    // first and the record opens the next sector.
    if (used + r.size() > kIsoSectorBytes) out.resize(out.size() + kIsoSectorBytes - used, 0);
    out.insert(out.end(), r.begin(), r.end());
  };
  const uint8_t dot = 0, dotdot = 1;
  append(Record(directory, &dot, 1, joliet));
  // The root has no parent and names itself as one.
  append(Record(nodes_[size_t(directory)].parent < 0 ? 0 : nodes_[size_t(directory)].parent, &dotdot, 1, joliet));
  for (int child : Sorted(directory, joliet)) {
    const Node& n = nodes_[size_t(child)];
    std::string id;
    // Joliet names go without the version, as Windows shows them.
    id = joliet ? UcsBytes(n.name) : n.isoName + (n.directory ? "" : kFileVersion);
    append(Record(child, reinterpret_cast<const uint8_t*>(id.data()), id.size(), joliet));
  }
  out.resize(size_t(SectorsOf(out.size())) * kIsoSectorBytes, 0);
  return out;
}

uint32_t IsoImage::DirectoryBytes(int directory, bool joliet) const {
  // Builds the records only to measure them. The gaps at sector ends depend on the order and
  // length of the records, so adding up the lengths would not be enough. The extents inside may
  // still be unset, as they do not change the size.
  return static_cast<uint32_t>(Records(directory, joliet).size());
}

HRESULT IsoImage::Lay(const std::wstring& label, const SYSTEMTIME& when) {
  label_ = label;
  when_ = when;
  // The primary names, unique in each folder.
  for (Node& folder : nodes_) {
    if (!folder.directory) continue;
    std::vector<std::string> taken;
    for (int child : folder.children) {
      Node& n = nodes_[size_t(child)];
      // The first child added keeps its plain name, and later ones that collide get a number.
      n.isoName = Unique(PrimaryName(n.name, n.directory), n.directory, taken);
      taken.push_back(n.isoName);
    }
  }
  // Numbering sorts by the primary names, so they must be complete by now.
  Number(primary_, false);
  Number(joliet_, true);
  // From here on the sectors are given out in the order in which WriteMetadata sends the parts. A
  // change to one needs the same change to the other.
  uint32_t sector = kIsoSystemAreaSectors + kDescriptorSectors;
  for (Tree* tree : {&primary_, &joliet_}) {
    // Each tree has its path table twice, little-endian and then big-endian, both of the same
    // size.
    tree->lPathSector = sector;
    sector += SectorsOf(tree->pathTableBytes);
    tree->mPathSector = sector;
    sector += SectorsOf(tree->pathTableBytes);
  }
  // A folder's size does not depend on the sectors: lay them out in turn.
  for (int d : primary_.order) {
    nodes_[size_t(d)].bytes = DirectoryBytes(d, false);
    nodes_[size_t(d)].extent = sector;
    sector += nodes_[size_t(d)].bytes / kIsoSectorBytes;
  }
  for (int d : joliet_.order) {
    nodes_[size_t(d)].jolietBytes = DirectoryBytes(d, true);
    nodes_[size_t(d)].jolietExtent = sector;
    sector += nodes_[size_t(d)].jolietBytes / kIsoSectorBytes;
  }
  firstFileSector_ = sector;
  uint64_t next = sector;
  for (Node& n : nodes_) {
    if (n.directory) continue;
    n.extent = static_cast<uint32_t>(next);  // an empty file points at the next file's sector
    next += SectorsOf(n.size);
    // Tested after each file, so the next extent fits in 32 bits. Returning here leaves laid_
    // unset, and the writers then refuse to run.
    if (next > UINT32_MAX) return QZ_E_DISC_FILETOOLARGE;
  }
  sectors_ = static_cast<uint32_t>(next);
  laid_ = true;
  return S_OK;
}

uint64_t IsoImage::DataBytes() const {
  uint64_t bytes = 0;
  for (const Node& n : nodes_) bytes += n.size;
  return bytes;
}

std::vector<uint8_t> IsoImage::PathTable(const Tree& tree, bool joliet, bool bigEndian) const {
  std::vector<uint8_t> out;
  for (int d : tree.order) {
    const Node& n = nodes_[size_t(d)];
    // The root's identifier is a single zero byte.
    const std::string id = d == 0 ? std::string(1, '\0') : joliet ? UcsBytes(n.name) : n.isoName;
    const size_t at = out.size();
    out.resize(at + 8 + id.size() + (id.size() & 1), 0);
    out[at] = uint8_t(id.size());
    const uint32_t extent = joliet ? n.jolietExtent : n.extent;
    // A folder's parent comes before it in the order, so its number is known. The root gives
    // itself, 1.
    const uint16_t parent = uint16_t(d == 0 ? 1 : tree.number[size_t(n.parent)]);
    if (bigEndian) {
      Be32(&out[at + 2], extent);
      Be16(&out[at + 6], parent);
    } else {
      Le32(&out[at + 2], extent);
      Le16(&out[at + 6], parent);
    }
    std::memcpy(&out[at + 8], id.data(), id.size());
  }
  out.resize(size_t(SectorsOf(out.size())) * kIsoSectorBytes, 0);
  return out;
}

std::vector<uint8_t> IsoImage::Descriptor(bool joliet) const {
  std::vector<uint8_t> d(kIsoSectorBytes, 0);
  const Tree& tree = joliet ? joliet_ : primary_;
  d[0] = joliet ? kDescriptorSupplementary : kDescriptorPrimary;
  // Copies the five characters without their terminator.
  std::memcpy(&d[1], kStandardId, 5);
  d[6] = 1;
  std::string volume;
  for (wchar_t c : label_) volume += DCharacter(c);
  if (joliet) {
    Wide(&d[8], 32, L"");
    Wide(&d[40], 32, label_.substr(0, kIsoJolietVolumeIdChars));
  } else {
    Chars(&d[8], 32, "");
    Chars(&d[40], 32, volume.substr(0, kIsoVolumeIdChars));
  }
  // The volume's full size, known only once Lay has placed the last file.
  Both32(&d[80], sectors_);
  if (joliet) std::memcpy(&d[88], kJolietEscape, sizeof(kJolietEscape));
  // Describes a set of one disc, of which this is number 1, followed by the size of a logical
  // block.
  Both16(&d[120], 1);
  Both16(&d[124], 1);
  Both16(&d[128], uint16_t(kIsoSectorBytes));
  Both32(&d[132], tree.pathTableBytes);
  // The little-endian table's sector is stored little-endian and the other's big-endian, each in
  // one byte order only.
  Le32(&d[140], tree.lPathSector);
  Be32(&d[148], tree.mPathSector);
  const uint8_t dot = 0;
  const std::vector<uint8_t> root = Record(0, &dot, 1, joliet);
  // The root's record is embedded in the descriptor, and it is where a reader starts. Its one-byte
  // identifier makes it exactly the 34 bytes the field holds.
  std::memcpy(&d[156], root.data(), kSelfRecordBytes);
  // Four text fields of 128 bytes; only the one at 574 gets a text, and the rest are spaces.
  for (const size_t field : {size_t(190), size_t(318), size_t(446), size_t(574)}) {
    if (joliet) Wide(&d[field], 128, field == 574 ? std::wstring(L"TAVRO") : std::wstring());
    else Chars(&d[field], 128, field == 574 ? kApplicationId : "");
  }
  for (const size_t field : {size_t(702), size_t(739), size_t(776)}) {
    if (joliet) Wide(&d[field], 37, L"");
    else Chars(&d[field], 37, "");
  }
  // Creation and modification get the time given to Lay; expiry and the start of validity stay
  // unspecified.
  LongDate(&d[813], &when_);
  LongDate(&d[830], &when_);
  LongDate(&d[847], nullptr);
  LongDate(&d[864], nullptr);
  d[881] = 1;
  return d;
}

HRESULT IsoImage::WriteMetadata(IsoSink& sink) const {
  if (!laid_) return E_UNEXPECTED;
  const std::vector<uint8_t> system(size_t(kIsoSystemAreaSectors) * kIsoSectorBytes, 0);
  // The result is first looked at on entering the loop below, which then sends nothing more after
  // a failure.
  HRESULT hr = sink.Write(system.data(), system.size());
  std::vector<uint8_t> terminator(kIsoSectorBytes, 0);
  terminator[0] = kDescriptorTerminator;
  std::memcpy(&terminator[1], kStandardId, 5);
  terminator[6] = 1;
  std::vector<std::vector<uint8_t>> parts = {Descriptor(false), Descriptor(true), terminator,
                                             PathTable(primary_, false, false), PathTable(primary_, false, true),
                                             PathTable(joliet_, true, false), PathTable(joliet_, true, true)};
  for (int d : primary_.order) parts.push_back(Records(d, false));
  for (int d : joliet_.order) parts.push_back(Records(d, true));
  for (const std::vector<uint8_t>& part : parts) {
    if (FAILED(hr)) break;
    hr = sink.Write(part.data(), part.size());
  }
  return hr;
}

HRESULT IsoImage::WriteFiles(IsoSink& sink) const {
  if (!laid_) return E_UNEXPECTED;
  std::vector<uint8_t> buffer(kFileChunkBytes);
  for (const Node& n : nodes_) {
    // An empty file was given no sectors, so nothing may be sent for it. The order of the nodes is
    // the one in which Lay placed the files.
    if (n.directory || n.size == 0) continue;
    // Others may read the file meanwhile but cannot open it for writing.
    HANDLE file = CreateFileW(n.source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    uint64_t left = n.size;
    HRESULT hr = S_OK;
    while (SUCCEEDED(hr) && left > 0) {
      const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, kFileChunkBytes));
      DWORD read = 0;
      // A short read fails, as the missing bytes would shift the files after it. A file that has
      // grown is cut at the size taken in AddFile.
      if (!ReadFile(file, buffer.data(), want, &read, nullptr) || read != want) {
        hr = QZ_E_DISC_BADIMAGE;  // shorter than when it was added
        break;
      }
      left -= read;
      size_t bytes = read;
      // Only the last piece is filled up with zeros. A file of 70,000 bytes goes out as 65,536 and
      // then 4,464 padded to 6,144, which makes the 35 sectors Lay counted for it.
      if (left == 0 && bytes % kIsoSectorBytes) {
        const size_t padded = size_t(SectorsOf(bytes)) * kIsoSectorBytes;
        std::memset(buffer.data() + bytes, 0, padded - bytes);
        bytes = padded;
      }
      hr = sink.Write(buffer.data(), bytes);
    }
    CloseHandle(file);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT IsoImage::Write(IsoSink& sink) const {
  // The sink has no way to seek, so everything before the first file's sector has to be sent
  // first.
  const HRESULT hr = WriteMetadata(sink);
  return FAILED(hr) ? hr : WriteFiles(sink);
}
