/*
 * Checks the life cycle of the codec context and how processor features pick the decoding kernels.
 * Creating a context also fills the process-wide kernel table, which the last test compares with a
 * table built from the detected features.
 */
#include "dv/codeccontext.h"

#include <gtest/gtest.h>

#include "kernel/base/qzcpu.h"

namespace {

TEST(DVCodecContext, CreateAndDestroyWithAndWithoutEncoderArea) {
  EXPECT_EQ(E_POINTER, DVCodec_Create(nullptr, 0));
  EXPECT_EQ(E_POINTER, DVCodec_AllocEncoderArea(nullptr));
  DVCodec_Destroy(nullptr);
  DVCodec_FreeEncoderArea(nullptr);

  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  ASSERT_NE(nullptr, ctx);
  EXPECT_EQ(nullptr, ctx->encoderArea);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ctx) % 64);
  // The macroblocks point into the context's one flat block array: macroblock 4, block 5 is
  // blocks[29].
  for (int m = 0; m < 5; ++m)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(&ctx->blocks[6 * m + k], ctx->mb[m].blocks[k]);
  ASSERT_EQ(S_OK, DVCodec_AllocEncoderArea(ctx));
  uint8_t* area = ctx->encoderArea;
  ASSERT_NE(nullptr, area);
  uint8_t* self = nullptr;
  // The area stores a pointer into itself, so its bytes cannot be moved or copied elsewhere
  // without renewing that pointer.
  memcpy(&self, area + DV_ENCODER_AREA_SELF, sizeof(self));
  EXPECT_EQ(area + 1536, self);
  ASSERT_EQ(S_OK, DVCodec_AllocEncoderArea(ctx));  // keeps the first area
  EXPECT_EQ(area, ctx->encoderArea);
  DVCodec_FreeEncoderArea(ctx);
  // The field is cleared as well as freed, so the later Destroy finds no stale pointer.
  EXPECT_EQ(nullptr, ctx->encoderArea);
  DVCodec_Destroy(ctx);

  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 1));
  EXPECT_NE(nullptr, ctx->encoderArea);
  DVCodec_Destroy(ctx);
}

TEST(DVKernelTable, FeatureWordsChooseTheKernelSets) {
  // Slots 5 and 6 have their own columns because each can differ from its neighbours: 0x3F parts
  // slot 5 from slots 0 to 4, and 0x36 parts slot 6 from both sides. More bits do not mean a
  // higher set: 0x3F contains all of 0x36 yet selects no SSE2 kernels.
  struct Case {
    DWORD features;
    DVKernelSetId slots0to4, slot5, slot6, slots7to12;
  } cases[] = {
      {0x0F, DV_SET_PORTABLE, DV_SET_PORTABLE, DV_SET_PORTABLE, DV_SET_PORTABLE},
      {0x16, DV_SET_MMX, DV_SET_MMX, DV_SET_MMX, DV_SET_MMX},
      {0x3F, DV_SET_XMMX, DV_SET_MMX, DV_SET_MMX, DV_SET_MMX},
      {0x36, DV_SET_SSE2, DV_SET_SSE2, DV_SET_MMX, DV_SET_SSE2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    DVKernelSetId sets[DV_KERNEL_SLOTS];
    DVCodec_SelectedSets(c.features, sets);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(c.slots0to4, sets[i]);
    EXPECT_EQ(c.slot5, sets[5]);
    EXPECT_EQ(c.slot6, sets[6]);
    for (int i = 7; i <= 12; ++i) EXPECT_EQ(c.slots7to12, sets[i]);
    DVKernel table[DV_KERNEL_SLOTS];
    DVCodec_FillKernelTable(c.features, table);
    for (int i = 0; i < DV_KERNEL_SLOTS; ++i) EXPECT_NE(nullptr, table[i]);
    EXPECT_EQ(DV_DecodeKernelSet(c.slots7to12).slot[10], table[10]);
  }
}

TEST(DVKernelTable, SelectionFollowsTheProcessorOnce) {
  DVCodecContext* a = nullptr;
  DVCodecContext* b = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&a, 0));
  DVKernel before = DVCodec_Kernels[DV_SLOT_DECODE525_32];
  ASSERT_EQ(S_OK, DVCodec_Create(&b, 0));
  // A second context must leave the chosen kernel in place, since the table is shared by all
  // contexts.
  EXPECT_EQ(before, DVCodec_Kernels[DV_SLOT_DECODE525_32].load());
  DVKernel expected[DV_KERNEL_SLOTS];
  DVCodec_FillKernelTable(QzGetCPUSupport(0xFFF), expected);
  for (int i = 0; i < DV_KERNEL_SLOTS; ++i) EXPECT_EQ(expected[i], DVCodec_Kernels[i].load());
  DVCodec_Destroy(a);
  DVCodec_Destroy(b);
}

}  // namespace
