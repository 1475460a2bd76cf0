// The plug-in list entry points: the explorer's answers as results, the
// arguments passed on unchanged, and without installed lists every entry
// point answers as a failed one.
#include <gtest/gtest.h>

#include "midi/pluginlistentries.h"

namespace {

struct RecordingLists final : IPlugInLists {
  BOOL answer = TRUE;
  int builds = 0, rebuilds = 0, frees = 0;
  void* context = nullptr;
  PlugInListsBuild build = {};
  void* freed = nullptr;
  BOOL Build(void* c, const PlugInListsBuild& b) override {
    ++builds, context = c, build = b;
    return answer;
  }
  BOOL Rebuild() override {
    ++rebuilds;
    return answer;
  }
  BOOL Free(void* pointer) override {
    ++frees, freed = pointer;
    return answer;
  }
};

TEST(PlugInListEntries, TheExplorersAnswersBecomeResultsAndArgumentsPassOnUnchanged) {
  const struct {
    BOOL answer;
    HRESULT build;
    int rebuild, free;
  } cases[] = {{TRUE, S_OK, 0, 0}, {FALSE, E_OUTOFMEMORY, 1, 1}};
  int context = 0, pointer = 0;
  for (const auto& c : cases) {
    RecordingLists lists;
    lists.answer = c.answer;
    IPlugInLists* before = PlugInTree_InstallLists(&lists);
    EXPECT_EQ(c.build, PlugInTree_Build(&context, 1, 0, 1, 7));
    EXPECT_EQ(c.rebuild, PlugInTree_Rebuild());
    EXPECT_EQ(c.free, PlugInTree_Free(&pointer));
    PlugInTree_InstallLists(before);
    EXPECT_EQ(1, lists.builds);
    EXPECT_EQ(&context, lists.context);
    EXPECT_EQ(&context, lists.build.context);
    EXPECT_EQ(1u, lists.build.options[0]);
    EXPECT_EQ(0u, lists.build.options[1]);
    EXPECT_EQ(1u, lists.build.options[2]);
    EXPECT_EQ(7u, lists.build.options[3]);
    EXPECT_EQ(1, lists.rebuilds);
    EXPECT_EQ(&pointer, lists.freed);
  }
  IPlugInLists* before = PlugInTree_InstallLists(nullptr);
  EXPECT_EQ(E_OUTOFMEMORY, PlugInTree_Build(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(1, PlugInTree_Rebuild());
  EXPECT_EQ(1, PlugInTree_Free(nullptr));
  PlugInTree_InstallLists(before);
}

}  // namespace
