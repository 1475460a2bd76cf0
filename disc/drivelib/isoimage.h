// A data disc's image: ISO 9660 with Joliet. The primary volume names its
// files in ISO 9660 level 2 (upper-case letters, digits and '_', at most 30
// characters with the extension, ";1" after them) for readers without
// Joliet; the Joliet volume keeps the names as given (up to 103 characters,
// which Windows reads). Both trees share the files' data; the image holds
// the system area, the two volume descriptors and the set terminator, each
// tree's path tables (little- and big-endian) and directories, then the
// files in 2,048-byte sectors.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/discresults.h"

constexpr uint32_t kIsoSectorBytes = 2048;
constexpr uint32_t kIsoSystemAreaSectors = 16;
// ISO 9660 allows eight levels of directories, the root the first.
constexpr int kIsoMostDirectoryLevels = 8;
constexpr size_t kIsoMostJolietChars = 103;
constexpr size_t kIsoMostPrimaryChars = 30;
constexpr size_t kIsoVolumeIdChars = 32;
constexpr size_t kIsoJolietVolumeIdChars = 16;
// One extent holds a file's size in 32 bits: 4 GiB less a byte at most.
constexpr uint64_t kIsoLargestFileBytes = 0xFFFFFFFFull;

// Where the image goes, whole sectors at a time; a failure (or
// QZ_E_CANCELLED) ends the write with it.
class IsoSink {
 public:
  virtual HRESULT Write(const uint8_t* data, size_t bytes) = 0;

 protected:
  ~IsoSink() = default;
};

class IsoImage {
 public:
  // A file (its size read now) under its name on the disc, "\\" between the
  // folders ("\\Autorun.inf", "\\Extras\\notes.txt"); the folders are made.
  // E_INVALIDARG for an empty name or folder part, QZ_E_DISC_NAMETOOLONG for
  // a part over 103 characters, QZ_E_DISC_TOODEEP past eight levels,
  // QZ_E_DISC_FILETOOLARGE for 4 GiB or more, HRESULT_FROM_WIN32
  // (ERROR_FILE_EXISTS) for a name given twice (letter case aside), the
  // file's own error when it cannot be opened.
  HRESULT AddFile(const std::wstring& source, const std::wstring& discPath);
  // Assigns the sectors; `label` is the volume's name, `when` the time
  // every record carries. Call after the last AddFile.
  HRESULT Lay(const std::wstring& label, const SYSTEMTIME& when);
  uint32_t Sectors() const { return sectors_; }
  uint32_t FirstFileSector() const { return firstFileSector_; }
  uint64_t DataBytes() const;

  // Everything before the files' data (FirstFileSector() sectors).
  HRESULT WriteMetadata(IsoSink& sink) const;
  // The files' data in their sectors, the last sector of each padded with
  // zeros; a file that no longer reads as it was added gives QZ_E_DISC_BADIMAGE.
  HRESULT WriteFiles(IsoSink& sink) const;
  HRESULT Write(IsoSink& sink) const;

  // The primary volume's name of a Joliet name (without ";1"), for tests.
  static std::string PrimaryName(const std::wstring& name, bool directory);

 private:
  struct Node {
    std::wstring name;     // as given (Joliet)
    std::string isoName;   // the primary volume's identifier, ";1" of a file not included
    bool directory = false;
    std::wstring source;
    uint64_t size = 0;
    int parent = -1;
    std::vector<int> children;
    uint32_t extent = 0;  // a file's data, a directory's primary records
    uint32_t jolietExtent = 0;
    uint32_t bytes = 0, jolietBytes = 0;  // a directory's records, whole sectors
    int level = 1;
  };
  struct Tree {
    std::vector<int> order;   // the directories as the path table numbers them
    std::vector<int> number;  // a node's path table number (1-based), by node
    uint32_t pathTableBytes = 0;
    uint32_t lPathSector = 0, mPathSector = 0;
  };

  int FindChild(int directory, const std::wstring& name) const;
  std::vector<int> Sorted(int directory, bool joliet) const;
  void Number(Tree& tree, bool joliet) const;
  uint32_t DirectoryBytes(int directory, bool joliet) const;
  std::vector<uint8_t> Records(int directory, bool joliet) const;
  std::vector<uint8_t> Record(int node, const uint8_t* id, size_t idBytes, bool joliet) const;
  std::vector<uint8_t> PathTable(const Tree& tree, bool joliet, bool bigEndian) const;
  std::vector<uint8_t> Descriptor(bool joliet) const;

  std::vector<Node> nodes_ = std::vector<Node>(1, Node{L"", "", true});
  Tree primary_, joliet_;
  std::wstring label_;
  SYSTEMTIME when_{};
  uint32_t sectors_ = 0, firstFileSector_ = 0;
  bool laid_ = false;
};
