// Writes compound files with our writer for python3-olefile to read
// (cfbpeer_check.py): 512- and 4096-byte sectors with nested storages, a
// root class id, streams on both sides of the mini-stream cutoff and empty
// ones, and one root of 20,000 sibling storages. Beside each file its
// manifest as our reader reads it back: "root <class id>", then per stream
// "stream <path> <size> <sha256>" in path order. Our reader's bytes must be
// the bytes written, or the program ends with 1.
// Usage: kernel_cfb_peer_files <folder>
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/cfb/cfbformat.h"
#include "kernel/cfb/cfbreader.h"
#include "kernel/cfb/cfbwriter.h"

namespace {

// Enough for a sibling tree of 15 levels, as 14 hold only 16,383 nodes.
constexpr int kSiblings = 20000;
constexpr GUID kRootClass = {0x42464141, 0x000D, 0x4D4F, {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0xFF}};
constexpr GUID kInnerClass = {0x0D010101, 0x0101, 0x2F00, {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x06, 0x01, 0x01}};

// High half of each byte first, so 0x2F gives "2f".
std::string Hex(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// If a hashing call fails the result is a text that no digest can equal, and the manifest carries
// it in the digest's place. The hash object is destroyed before its provider is closed.
std::string Sha256(const std::vector<uint8_t>& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  uint8_t digest[32] = {};
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return "no-sha256";
  bool done = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
              BCryptHashData(hash, const_cast<uint8_t*>(bytes.data()), static_cast<ULONG>(bytes.size()), 0) == 0 &&
              BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return done ? Hex(digest, sizeof digest) : "no-sha256";
}

// The class id as text, in the form olefile gives ("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX").
std::string ClassText(const GUID& id) {
  // The text is 36 characters and a terminator. kRootClass gives
  // "42464141-000D-4D4F-060E-2B34010101FF".
  char text[40];
  std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned long>(id.Data1),
                id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                id.Data4[7]);
  return text;
}

// Converts character by character, which is right only for ASCII, the only kind of name built
// here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  // i * 131 alone repeats every 256 bytes; adding i >> 8 makes neighbouring blocks differ, so
  // sectors read in the wrong order show up. With seed 0, byte 0 is 0 and byte 256 is 1.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return out;
}

using Written = std::map<std::string, std::vector<uint8_t>>;

// Records the data under its full path, such as "storage 0/inner/stream3", before moving it into
// the writer. Manifest compares the file with this record.
HRESULT AddStream(CfbWriter* w, uint32_t parent, const std::string& prefix, const std::wstring& name,
                  std::vector<uint8_t> data, Written* written) {
  (*written)[prefix + Narrow(name)] = data;
  return w->AddStream(parent, name, std::move(data));
}

// Nested storages with streams of 0, 1, 4095, 4096, 4097 and 70,000 bytes.
HRESULT Nested(CfbWriter* w, Written* written) {
  w->SetClassId(CfbWriter::kRootId, kRootClass);
  // 64 bytes fill one mini sector exactly, 4095 is the largest size kept in the mini stream and
  // 4096 the smallest outside it. 70,000 bytes take 137 sectors of 512, more than the 128 entries
  // of one FAT sector, so the chain crosses into another.
  const size_t sizes[] = {0, 1, 64, 4095, 4096, 4097, 70000};
  HRESULT hr = S_OK;
  // The seeds s * 10 + i differ for every numbered stream, so two of the same size that were
  // swapped would not compare equal.
  for (int s = 0; s < 3 && SUCCEEDED(hr); ++s) {
    uint32_t storage = 0;
    const std::wstring name = L"storage " + std::to_wstring(s);
    if (FAILED(hr = w->AddStorage(CfbWriter::kRootId, name, &storage))) return hr;
    w->SetClassId(storage, kInnerClass);
    uint32_t inner = 0;
    if (FAILED(hr = w->AddStorage(storage, L"inner", &inner))) return hr;
    for (size_t i = 0; i < std::size(sizes) && SUCCEEDED(hr); ++i)
      hr = AddStream(w, inner, Narrow(name) + "/inner/", L"stream" + std::to_wstring(i), Pattern(sizes[i], s * 10 + i), written);
    if (SUCCEEDED(hr)) hr = AddStream(w, storage, Narrow(name) + "/", L"properties", Pattern(200 + s, s), written);
  }
  if (SUCCEEDED(hr)) hr = AddStream(w, CfbWriter::kRootId, "", L"top", Pattern(12345, 99), written);
  return hr;
}

// Only every thousandth storage gets a stream, 20 in all. The others are empty and do not appear
// in the record, which holds streams only.
HRESULT Siblings(CfbWriter* w, Written* written) {
  w->SetClassId(CfbWriter::kRootId, kRootClass);
  for (int i = 0; i < kSiblings; ++i) {
    uint32_t storage = 0;
    const std::wstring name = L"Mob{" + std::to_wstring(i) + L"}";
    HRESULT hr = w->AddStorage(CfbWriter::kRootId, name, &storage);
    if (SUCCEEDED(hr) && i % 1000 == 0) hr = AddStream(w, storage, Narrow(name) + "/", L"properties", Pattern(40, i), written);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Our reader's view of the file, checked against what was written.
bool Manifest(const std::wstring& path, const Written& written) {
  CfbReader reader;
  if (FAILED(reader.OpenFile(path.c_str()))) return false;
  std::map<std::string, std::vector<uint8_t>> read;
  // A std::function so that the lambda can call itself for nested storages. It stops at the first
  // failure, and each stream is read straight into the map under its path.
  std::function<bool(uint32_t, const std::string&)> walk = [&](uint32_t storage, const std::string& prefix) {
    std::vector<uint32_t> children;
    if (FAILED(reader.Children(storage, &children))) return false;
    for (uint32_t id : children) {
      const CfbEntry* e = reader.Entry(id);
      const std::string p = prefix + Narrow(e->name);
      if (e->type == cfb::kStream) {
        if (FAILED(reader.ReadStream(id, &read[p]))) return false;
      } else if (!walk(id, p + "/")) {
        return false;
      }
    }
    return true;
  };
  if (!walk(CfbReader::kRootId, "")) return false;
  // Comparing whole maps catches a missing stream, an extra one and any differing byte. Empty
  // storages are not compared.
  if (read != written) {
    std::fprintf(stderr, "%ls: our reader does not read what was written\n", path.c_str());
    return false;
  }
  std::ofstream out((path + L".manifest").c_str(), std::ios::binary | std::ios::trunc);
  out << "root " << ClassText(reader.Entry(CfbReader::kRootId)->classId) << "\n";
  // The map is sorted by path, which gives the manifest its order. Binary mode above keeps each
  // line end a single "\n".
  for (const auto& [p, bytes] : read) out << "stream " << p << " " << bytes.size() << " " << Sha256(bytes) << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kernel_cfb_peer_files <folder>\n");
    return 2;
  }
  std::wstring folder = argv[1];
  // An empty folder stays empty, so the files go to the current directory.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  // Pairing a build function with a shift lets Nested run at both sector sizes.
  struct File {
    const wchar_t* name;
    uint32_t shift;
    HRESULT (*build)(CfbWriter*, Written*);
  };
  const File files[] = {{L"nested512.cfb", cfb::kShift512, Nested},
                        {L"nested4096.cfb", cfb::kShift4096, Nested},
                        {L"siblings.cfb", cfb::kShift4096, Siblings}};
  for (const File& f : files) {
    CfbWriter writer(f.shift);
    Written written;
    const std::wstring path = folder + f.name;
    // The order matters: the manifest reads back the file that SaveToFile has just written. The
    // first failure ends the run with 1, and later files are not tried; a missing argument gives
    // 2.
    if (FAILED(f.build(&writer, &written)) || FAILED(writer.SaveToFile(path.c_str())) || !Manifest(path, written)) {
      std::fprintf(stderr, "%ls: not written\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
