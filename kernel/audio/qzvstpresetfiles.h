// VST program (.fxp) and bank (.fxb) files of plug-ins whose programs are
// their parameter values, the form every VST 2 host reads and writes:
// big-endian words, a "CcnK" chunk whose size counts the bytes after it,
// then "FxCk" (one program: version 1, the plug-in's unique id and version,
// the parameter count, a 28-byte name and the values as 32-bit floats) or
// "FxBk" (a bank: version 1 or 2, the id and version, the program count,
// 128 reserved bytes whose first word is the current program in version 2,
// then each program as a whole "FxCk" chunk). The opaque-chunk forms
// ("FPCh", "FBCh") are refused with E_NOTIMPL: the host asks no plug-in for
// its chunk. A file of another plug-in, or of another parameter count, is
// refused with E_INVALIDARG; a damaged one with QZ_E_MALFORMED.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr int kQzVstFileNameBytes = 28;  // a program's name in a file, its terminator included
constexpr uint32_t kQzVstFileMostPrograms = 1024;
constexpr uint32_t kQzVstFileMostParams = 4096;

struct QzVstProgramData {
  std::string name;           // at most 27 bytes
  std::vector<float> values;  // one per parameter, 0 to 1
};

struct QzVstBankData {
  int32_t current = 0;  // the bank's current program (0 for a version 1 bank)
  std::vector<QzVstProgramData> programs;
};

// The plug-in a file belongs to.
struct QzVstFileOwner {
  int32_t uniqueId;
  int32_t version;
  int32_t paramCount;
};

std::vector<uint8_t> QzVstFxp_Write(const QzVstFileOwner& owner, const QzVstProgramData& program);
HRESULT QzVstFxp_Read(const uint8_t* bytes, size_t size, const QzVstFileOwner& owner, QzVstProgramData* program);
std::vector<uint8_t> QzVstFxb_Write(const QzVstFileOwner& owner, const QzVstBankData& bank);
HRESULT QzVstFxb_Read(const uint8_t* bytes, size_t size, const QzVstFileOwner& owner, QzVstBankData* bank);

// Whole files: a read takes the file whole first; a write goes to a side
// file and replaces the target only once it is complete.
HRESULT QzVstFile_ReadAll(const wchar_t* path, std::vector<uint8_t>* bytes);
HRESULT QzVstFile_WriteAll(const wchar_t* path, const std::vector<uint8_t>& bytes);
