// Mapping of a memory token: a block that may live in another process, seen
// from this one directly, through a shared section or through a private copy.
#pragma once

#include <windows.h>

#include <cstdint>

// 40 bytes between processes. Handles and addresses take 64 bits: each
// widened field absorbs the reserved word that follows it.
#pragma pack(push, 4)
struct _qzmemorytoken {
  uint64_t section;     // file-mapping section handle, valid in the owner process
  uint64_t offset;      // from base; a local token holds the block's address
  uint32_t size;
  uint32_t sizeCopy;
  uint64_t base;        // base of the block's region in the owner (0 when local)
  uint32_t hasSection;
  uint32_t ownerProcessId;
};
#pragma pack(pop)
static_assert(sizeof(_qzmemorytoken) == 40, "stored token");

// A token for a buffer of this process: no section, offset = the buffer's
// address, both sizes = `size`, base 0, owner = this process. Answers 0.
long QzMemoryToken_Init(_qzmemorytoken* token, void* data, uint32_t size);

enum : uint32_t {
  QZTOKEN_ACCESS_WRITE = 2,  // bytes written here reach the owner
  QZTOKEN_ACCESS_READ = 4,   // the owner's bytes are needed
};

class CMappingOfQzMemoryToken {
 public:
  CMappingOfQzMemoryToken(const _qzmemorytoken& token, uint32_t access);
  ~CMappingOfQzMemoryToken() { Dispose(); }
  CMappingOfQzMemoryToken(const CMappingOfQzMemoryToken&) = delete;
  CMappingOfQzMemoryToken& operator=(const CMappingOfQzMemoryToken& other);

  long GetPointer(void** out) const;
  void* Pointer() const { return m_failed ? nullptr : m_pointer; }
  long DataSize() const { return m_failed ? -1 : static_cast<long>(m_token.size); }
  void Dispose();
  void Close() { Dispose(); }

  bool IsMapped() const { return m_mapped != 0; }
  bool IsCopied() const { return m_copied != 0; }
  bool WritesBack() const { return m_writeBack != 0; }

 private:
  _qzmemorytoken m_token;
  void* m_pointer = nullptr;
  HANDLE m_section = INVALID_HANDLE_VALUE;
  uint8_t m_mapped = 0;
  uint8_t m_copied = 0;
  uint8_t m_failed = 1;
  uint8_t m_writeBack = 0;
};
