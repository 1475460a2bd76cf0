/*
 * Names a file's format from its leading bytes by trying signatures in a fixed order, the first
 * match winning. The handle version reads the head and the file size, then passes both to the byte
 * version, so the two give the same answers. It moves the handle's file pointer and rewinds it
 * afterwards.
 */
#include "kernel/fileio/formats/qzquicksignature.h"

#include <cstring>

#include "kernel/fileio/formats/mediasniff.h"
#include "kernel/fileio/qzfileiomgr.h"

namespace {

constexpr uint8_t kCompoundFile[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A head shorter than offset + n gives false before memcmp runs, so it is not read past its end.
bool QzQuickSignatureAt(const uint8_t* head, uint32_t bytes, uint32_t offset, const char* text) {
  const size_t n = std::strlen(text);
  return bytes >= offset + n && std::memcmp(head + offset, text, n) == 0;
}

// The form type sits at offset 8, behind the four-byte magic and the four-byte size, so a match
// needs at least 12 bytes.
bool IsRiffForm(const uint8_t* head, uint32_t bytes, const char* form) {
  return (QzQuickSignatureAt(head, bytes, 0, "RIFF") || QzQuickSignatureAt(head, bytes, 0, "RF64") || QzQuickSignatureAt(head, bytes, 0, "BW64")) &&
         QzQuickSignatureAt(head, bytes, 8, form);
}

}  // namespace

QzQuickFormat QzQuickSignature_Identify(const uint8_t* head, uint32_t bytes, int64_t fileSize) {
  if (!head || bytes == 0) return QZQUICK_NONE;
  if (IsRiffForm(head, bytes, "WAVE")) return QZQUICK_WAVE;
  if (IsRiffForm(head, bytes, "AVI ")) return QZQUICK_AVI;
  if (QzQuickSignatureAt(head, bytes, 0, "MThd")) return QZQUICK_MIDI;
  if (bytes >= sizeof(kCompoundFile) && std::memcmp(head, kCompoundFile, sizeof(kCompoundFile)) == 0)
    return QZQUICK_STRUCTUREDSTORAGE;
  if (QzSniff_StillImage(head, bytes, fileSize) >= QZPROBE_LIKELY) return QZQUICK_STILL;
  // Only the containers' signatures: a bare MPEG or AAC frame sync is too weak
  // (a UTF-16 byte-order mark followed by text reads as one).
  if (QzSniff_CompressedMedia(head, bytes) >= QZPROBE_CERTAIN) return QZQUICK_COMPRESSED;
  return QZQUICK_NONE;
}

bool QzQuickSignature_IsMedia(QzQuickFormat format) {
  return format != QZQUICK_NONE && format != QZQUICK_STRUCTUREDSTORAGE;
}

QzQuickFormat QzIsQuicklyIdentifiableMediaFileFormat(HANDLE file, const wchar_t* path, DWORD flags) {
  (void)path;
  if (file == INVALID_HANDLE_VALUE || !file || flags != 0) return QZQUICK_NONE;
  uint8_t head[kQzQuickSignatureBytes] = {};
  LARGE_INTEGER zero{}, size{};
  DWORD got = 0;
  // A failed seek skips the read, and either failure leaves got at 0, which is identified as
  // QZQUICK_NONE.
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !ReadFile(file, head, sizeof(head), &got, nullptr)) got = 0;
  if (!GetFileSizeEx(file, &size)) size.QuadPart = 0;
  SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
  return QzQuickSignature_Identify(head, got, size.QuadPart);
}
