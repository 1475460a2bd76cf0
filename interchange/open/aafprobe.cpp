/*
 * Uses the signature or the file name to pick candidates, and lets the interchange store decide on
 * those alone.
 */
#include "interchange/open/aafprobe.h"

#include "kernel/aafstore/aafstore.h"
#include "kernel/fileio/formats/qzquicksignature.h"

namespace {
constexpr wchar_t kAafExtension[] = L".aaf";

bool NamedAaf(const wchar_t* path) {
  // A dot in a folder name does no harm: "a.aaf\clip" yields ".aaf\clip", which does not match.
  const wchar_t* dot = path ? wcsrchr(path, L'.') : nullptr;
  return dot && lstrcmpiW(dot, kAafExtension) == 0;
}
}  // namespace

bool AAF_IsAAFFile(HANDLE file, const wchar_t* path) {
  if (!path) return false;
  return AAF_IsAAFFileOfSignature(path, QzIsQuicklyIdentifiableMediaFileFormat(file, path, 0));
}

bool AAF_IsAAFFileOfSignature(const wchar_t* path, QzQuickFormat quick) {
  if (!path) return false;
  const bool candidate = quick == QZQUICK_STRUCTUREDSTORAGE || NamedAaf(path);
  return candidate && AafStore_IsAAFFile(path);
}
