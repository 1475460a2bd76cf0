#include "kernel/base/qzmemorytoken.h"

#include <cstring>

namespace {

void* RemoteAddress(const _qzmemorytoken& token) { return reinterpret_cast<void*>(token.base + token.offset); }

}  // namespace

long QzMemoryToken_Init(_qzmemorytoken* token, void* data, uint32_t size) {
  *token = {};
  token->offset = reinterpret_cast<uint64_t>(data);
  token->size = size;
  token->sizeCopy = size;
  token->ownerProcessId = GetCurrentProcessId();
  return 0;
}

CMappingOfQzMemoryToken::CMappingOfQzMemoryToken(const _qzmemorytoken& token, uint32_t access) : m_token(token) {
  if (token.ownerProcessId == GetCurrentProcessId()) {
    m_pointer = RemoteAddress(token);
    m_failed = 0;
    return;
  }
  access &= QZTOKEN_ACCESS_WRITE | QZTOKEN_ACCESS_READ;
  if (access == 0) access = QZTOKEN_ACCESS_WRITE | QZTOKEN_ACCESS_READ;
  void* copy = nullptr;
  if (token.hasSection) {
    HANDLE owner = OpenProcess(PROCESS_DUP_HANDLE, FALSE, token.ownerProcessId);
    if (!owner) return;
    if (!DuplicateHandle(owner, reinterpret_cast<HANDLE>(token.section), GetCurrentProcess(), &m_section, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      m_section = INVALID_HANDLE_VALUE;
    } else {
      m_pointer = MapViewOfFile(m_section, FILE_MAP_ALL_ACCESS, 0, 0, token.size);
      if (m_pointer) {
        m_mapped = 1;
        m_failed = 0;
      } else {
        CloseHandle(m_section);  // a failed mapping keeps no handle
        m_section = INVALID_HANDLE_VALUE;
      }
    }
    CloseHandle(owner);
    return;
  }
  if (access & QZTOKEN_ACCESS_READ) {
    HANDLE owner = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, token.ownerProcessId);
    if (!owner) return;
    copy = GlobalAlloc(GPTR, token.size ? token.size : 1);
    SIZE_T read = 0;
    if (copy && ReadProcessMemory(owner, RemoteAddress(token), copy, token.size, &read) && read == token.size) {
      m_pointer = copy;
      m_copied = 1;
      m_failed = 0;
      m_writeBack = (access & QZTOKEN_ACCESS_WRITE) ? 1 : 0;
    }
    CloseHandle(owner);
  } else {
    copy = GlobalAlloc(GPTR, token.size ? token.size : 1);
    if (copy) {
      m_pointer = copy;
      m_copied = 1;
      m_failed = 0;
      m_writeBack = 1;
    }
  }
  if (m_failed && copy) {
    GlobalFree(copy);
    m_pointer = nullptr;
  }
}

CMappingOfQzMemoryToken& CMappingOfQzMemoryToken::operator=(const CMappingOfQzMemoryToken& other) {
  if (this != &other) std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
  return *this;
}

long CMappingOfQzMemoryToken::GetPointer(void** out) const {
  if (!out) return E_POINTER;
  if (m_failed) {
    *out = nullptr;
    return E_FAIL;
  }
  *out = m_pointer;
  return S_OK;
}

void CMappingOfQzMemoryToken::Dispose() {
  if (m_failed) {
    m_pointer = nullptr;
    return;
  }
  if (m_mapped) {
    if (m_pointer) UnmapViewOfFile(m_pointer);
    if (m_section != INVALID_HANDLE_VALUE) CloseHandle(m_section);
    m_pointer = nullptr;
    m_section = INVALID_HANDLE_VALUE;
  }
  if (m_copied && m_pointer) {
    if (m_writeBack) {
      HANDLE owner =
          OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, m_token.ownerProcessId);
      if (owner) {
        SIZE_T written = 0;
        WriteProcessMemory(owner, RemoteAddress(m_token), m_pointer, m_token.size, &written);
        CloseHandle(owner);
      }
    }
    GlobalFree(m_pointer);
  }
  m_pointer = nullptr;
}
