// Test input placed so that its last byte ends a committed page and the page
// after it is inaccessible: a parser that reads one byte past its input
// faults at once instead of reading a neighbour's memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

class GuardedBytes {
 public:
  GuardedBytes(const void* data, size_t size) : size_(size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t body = (size + page - 1) / page * page;
    total_ = body + page;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base_) return;
    DWORD old = 0;
    VirtualProtect(base_ + body, page, PAGE_NOACCESS, &old);
    bytes_ = base_ + body - size;
    if (size) std::memcpy(bytes_, data, size);
  }
  ~GuardedBytes() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* Data() const { return bytes_; }
  size_t Size() const { return size_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  size_t total_ = 0;
};
