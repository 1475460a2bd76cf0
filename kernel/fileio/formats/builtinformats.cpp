// The registry of the built-in file-format plug-ins: one row per plug-in, in
// the order the manager registers them. Among classes equally sure of a file
// the earlier one wins, so our own readers come before the system decoders.
#include "kernel/fileio/formats/builtinformats.h"
#include "kernel/fileio/qzfileformat.h"

const GUID CLSID_QzWaveFileClass = {0x3cbba9c1, 0x75ad, 0x11d3, {0xa4, 0x83, 0x00, 0x10, 0x5a, 0x24, 0xaa, 0x37}};
const GUID CLSID_QzAiffFileClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x11}};
const GUID CLSID_QzAviFileClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x12}};
const GUID CLSID_QzDVFileClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x13}};
const GUID CLSID_QzMfFileClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x14}};
const GUID CLSID_QzWicFileClass = {0x5d1e8a20, 0x3c47, 0x4f0b, {0x8e, 0x6a, 0x21, 0x9b, 0x4c, 0x70, 0xd3, 0x15}};

const QzFileFormat* const* QzFileFormat_BuiltIn(int32_t* count) {
  static const QzFileFormat* const kFormats[] = {&kQzWaveFormat, &kQzAiffFormat, &kQzAviFormat, &kQzDVFormat,
                                                     &kQzMfFormat, &kQzWicFormat};
  *count = static_cast<int32_t>(sizeof(kFormats) / sizeof(kFormats[0]));
  return kFormats;
}
