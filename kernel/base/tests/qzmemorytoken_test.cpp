/*
 * Checks how a token becomes a usable pointer: directly when this process owns the memory, not at
 * all when the owner can't be reached for reading, and as a private block when the access is
 * write-only.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernel/base/qzmemorytoken.h"

namespace {

TEST(CMappingOfQzMemoryTokenTest, LocalTokensMapDirectly) {
  std::vector<char> block(100, 'a');
  _qzmemorytoken token{};
  // For a token of the same process the offset is the plain address, so the block must outlive the
  // mapping.
  token.offset = reinterpret_cast<uintptr_t>(block.data());
  token.size = token.sizeCopy = 100;
  token.ownerProcessId = GetCurrentProcessId();
  CMappingOfQzMemoryToken mapping(token, 0);
  EXPECT_EQ(mapping.Pointer(), block.data());
  EXPECT_EQ(mapping.DataSize(), 100);
  void* p = nullptr;
  EXPECT_EQ(mapping.GetPointer(&p), S_OK);
  EXPECT_EQ(p, block.data());
  EXPECT_FALSE(mapping.IsCopied());
  mapping.Dispose();
  // Disposing twice must do no harm.
  mapping.Dispose();
  EXPECT_EQ(mapping.Pointer(), nullptr);
}

TEST(CMappingOfQzMemoryTokenTest, AnUnreachableOwnerGivesAFailedMapping) {
  for (uint32_t hasSection : {0u, 1u}) {
    _qzmemorytoken token{};
    token.section = 0x1234;
    token.hasSection = hasSection;
    token.offset = 0x1000;
    token.size = token.sizeCopy = 64;
    token.ownerProcessId = 0xFFFFFFF0u;  // no such process
    CMappingOfQzMemoryToken mapping(token, QZTOKEN_ACCESS_READ);
    EXPECT_EQ(mapping.Pointer(), nullptr);
    // Failure is -1, which can't be confused with an empty block's 0.
    EXPECT_EQ(mapping.DataSize(), -1);
    // Starts non-null, so the check below shows that GetPointer clears it on failure.
    void* p = &token;
    EXPECT_EQ(mapping.GetPointer(&p), E_FAIL);
    EXPECT_EQ(p, nullptr);
    mapping.Dispose();
    mapping.Dispose();
  }
  // Write-only access needs no owner to start: a zeroed block, written back at disposal.
  _qzmemorytoken token{};
  token.size = token.sizeCopy = 16;
  token.ownerProcessId = 0xFFFFFFF0u;
  CMappingOfQzMemoryToken writeOnly(token, QZTOKEN_ACCESS_WRITE);
  ASSERT_NE(writeOnly.Pointer(), nullptr);
  EXPECT_TRUE(writeOnly.IsCopied());
  EXPECT_TRUE(writeOnly.WritesBack());
  // Index 15 is the last of the 16 bytes, so the zeroing reaches the end.
  EXPECT_EQ(static_cast<const char*>(writeOnly.Pointer())[15], 0);
  writeOnly.Dispose();  // the owner is gone: the write-back is dropped quietly
  EXPECT_EQ(writeOnly.Pointer(), nullptr);
}

}  // namespace
