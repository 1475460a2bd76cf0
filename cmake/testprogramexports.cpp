/*
 * Lists the names a 64-bit Windows program exports by reading its file's bytes, without loading
 * it. One function walks the headers to the export directory and its name table; the other finds
 * the built tavro.exe relative to the running test program and hands over its contents.
 */
#include "cmake/testprogramexports.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

std::vector<std::string> ProgramImage_ExportedNames(const std::string& image) {
  std::vector<std::string> names;
  // Gives null when the range runs past the image, so each header is tested before its fields are
  // used.
  auto at = [&](size_t offset, size_t bytes) { return offset + bytes <= image.size() ? image.data() + offset : nullptr; };
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
  if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return names;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(at(size_t(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS64)));
  if (!nt || nt->Signature != IMAGE_NT_SIGNATURE) return names;
  const IMAGE_DATA_DIRECTORY& exports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
      at(size_t(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader,
         sizeof(IMAGE_SECTION_HEADER) * nt->FileHeader.NumberOfSections));
  if (!sections || exports.VirtualAddress == 0) return names;
  // Directory entries hold addresses in the loaded image, not file positions. With a section at
  // 0x5000 whose data starts at 0x3200 in the file, 0x5010 becomes 0x3210.
  auto fileOffset = [&](uint32_t rva) -> size_t {
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    // An address in no section maps to the end of the image, where `at` gives null for any
    // non-zero size.
    return image.size();
  };
  const auto* directory =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(at(fileOffset(exports.VirtualAddress), sizeof(IMAGE_EXPORT_DIRECTORY)));
  if (!directory) return names;
  const auto* nameRvas =
      reinterpret_cast<const uint32_t*>(at(fileOffset(directory->AddressOfNames), 4 * size_t(directory->NumberOfNames)));
  for (DWORD i = 0; nameRvas && i < directory->NumberOfNames; ++i)
    if (const char* name = at(fileOffset(nameRvas[i]), 1)) names.emplace_back(name);
  return names;
}

// Two path parts are dropped, so C:\b\x\t.exe leads to C:\b\shell\tavro.exe. False means that file
// could not be opened; one that is not a 64-bit image gives true and an empty list.
bool TestProgram_ExportedNames(std::vector<std::string>* names) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self);
  program = program.substr(0, program.find_last_of(L"\\/"));
  program = program.substr(0, program.find_last_of(L"\\/")) + L"\\shell\\tavro.exe";
  FILE* f = _wfopen(program.c_str(), L"rb");
  if (!f) return false;
  std::string image;
  char block[65536];
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) image.append(block, n);
  fclose(f);
  *names = ProgramImage_ExportedNames(image);
  return true;
}
