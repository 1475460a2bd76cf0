// The one reference count: QueryInterface answers IUnknown and the listed ids
// (a second face answers its own id and shares the count), counts from many
// threads add up, and the last release runs the class's final step once.
#include "kernel/base/qzrefcounted.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// {5B0F3C1E-7A44-4C0B-9E1D-2F6A8C3B9D01}
const IID IID_ITestFirst = {0x5b0f3c1e, 0x7a44, 0x4c0b, {0x9e, 0x1d, 0x2f, 0x6a, 0x8c, 0x3b, 0x9d, 0x01}};
// {5B0F3C1E-7A44-4C0B-9E1D-2F6A8C3B9D02}
const IID IID_ITestAlias = {0x5b0f3c1e, 0x7a44, 0x4c0b, {0x9e, 0x1d, 0x2f, 0x6a, 0x8c, 0x3b, 0x9d, 0x02}};
// {5B0F3C1E-7A44-4C0B-9E1D-2F6A8C3B9D03}
const IID IID_ITestSecond = {0x5b0f3c1e, 0x7a44, 0x4c0b, {0x9e, 0x1d, 0x2f, 0x6a, 0x8c, 0x3b, 0x9d, 0x03}};
// {5B0F3C1E-7A44-4C0B-9E1D-2F6A8C3B9D04}
const IID IID_ITestOther = {0x5b0f3c1e, 0x7a44, 0x4c0b, {0x9e, 0x1d, 0x2f, 0x6a, 0x8c, 0x3b, 0x9d, 0x04}};

struct ITestFirst : IUnknown {
  virtual int First() = 0;
};
struct ITestSecond : IUnknown {
  virtual int Second() = 0;
};

int g_finalSteps = 0;  // objects whose last release ran

class Plain : public QzComObject<ITestFirst, IID_ITestFirst, IID_ITestAlias> {
 public:
  int First() override { return 1; }
  using QzRefCounted::RefCount;
  ~Plain() override { ++g_finalSteps; }
};

class TwoFaces : public QzComFace<Plain, ITestSecond, IID_ITestSecond> {
 public:
  int Second() override { return 2; }
};

// A class with more to do at the last release than deleting itself.
class Kept : public QzComObject<ITestFirst, IID_ITestFirst> {
 public:
  int First() override { return 3; }
  using QzRefCounted::RefCount;
  int lastReleases = 0;

 private:
  void LastRelease() override { ++lastReleases; }  // kept alive by its owner
};

TEST(QzRefCounted, QueryInterfaceAnswersTheListedIdsAndUnknownWithOneCount) {
  g_finalSteps = 0;
  auto* object = new TwoFaces;
  struct Case {
    const char* name;
    const IID* id;
    bool answers;
    int face;  // 1: ITestFirst, 2: ITestSecond
  };
  const Case cases[] = {{"IUnknown", &IID_IUnknown, true, 1},       {"the first id", &IID_ITestFirst, true, 1},
                        {"the alias id", &IID_ITestAlias, true, 1}, {"the second face", &IID_ITestSecond, true, 2},
                        {"another id", &IID_ITestOther, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* out = reinterpret_cast<void*>(1);
    const HRESULT hr = object->QueryInterface(*c.id, &out);
    if (!c.answers) {
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(object->RefCount(), 1);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(object->RefCount(), 2);
    if (c.face == 1) {
      EXPECT_EQ(static_cast<ITestFirst*>(out)->First(), 1);
    } else {
      EXPECT_EQ(static_cast<ITestSecond*>(out)->Second(), 2);
    }
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
  }
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(g_finalSteps, 0);
  EXPECT_EQ(static_cast<ITestSecond*>(object)->Release(), 0u);
  EXPECT_EQ(g_finalSteps, 1);
}

TEST(QzRefCounted, CountsFromManyThreadsAddUpAndTheLastReleaseDeletesOnce) {
  g_finalSteps = 0;
  auto* object = new Plain;
  constexpr int kThreads = 8, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([object] {
      for (int i = 0; i < kRounds; ++i) object->AddRef();
      for (int i = 0; i < kRounds; ++i) object->Release();
      object->AddRef();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(object->RefCount(), 1 + kThreads);
  for (int t = 0; t < kThreads; ++t) object->Release();
  EXPECT_EQ(g_finalSteps, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(g_finalSteps, 1);
}

TEST(QzRefCounted, TheFinalReleaseHookRunsInPlaceOfTheDelete) {
  Kept kept;
  kept.AddRef();
  EXPECT_EQ(kept.Release(), 1u);
  EXPECT_EQ(kept.lastReleases, 0);
  EXPECT_EQ(kept.Release(), 0u);
  EXPECT_EQ(kept.lastReleases, 1);
  EXPECT_EQ(kept.First(), 3);  // still alive: its owner frees it
}

}  // namespace
