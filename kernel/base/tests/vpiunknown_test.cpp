// The shared identity of objects with two interfaces: one count whatever
// interface it is changed through, the last Release of an N = 1 object
// destroying it once (its own clean-up first), an N = 0 object surviving its
// count, QueryInterface's answers, and the count kept exact by four threads
// adding and releasing at once.
#include "kernel/base/vpiunknown.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// {5C1B7E52-9A1F-4B7E-8F26-0B4C6F1D2E01}, {5C1B7E52-9A1F-4B7E-8F26-0B4C6F1D2E02}
const IID IID_IFirst = {0x5c1b7e52, 0x9a1f, 0x4b7e, {0x8f, 0x26, 0x0b, 0x4c, 0x6f, 0x1d, 0x2e, 0x01}};
const IID IID_ISecond = {0x5c1b7e52, 0x9a1f, 0x4b7e, {0x8f, 0x26, 0x0b, 0x4c, 0x6f, 0x1d, 0x2e, 0x02}};

struct IFirst : IUnknown {
  virtual int STDMETHODCALLTYPE First() = 0;
};
struct ISecond : IUnknown {
  virtual int STDMETHODCALLTYPE Second() = 0;
};

int g_destroyed = 0;
int g_cleanupOrder = 0;

template <int N>
class TwoFaces final : public VPIUnknownComMapImpl<N>, public IFirst, public ISecond {
 public:
  explicit TwoFaces(int value) : value_(value) {}
  ~TwoFaces() override {
    ++g_destroyed;
    g_cleanupOrder = this->IdentityCount();  // the identity is still there during the class's own clean-up
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IFirst)
      *out = static_cast<IFirst*>(this);
    else if (iid == IID_ISecond)
      *out = static_cast<ISecond*>(this);
    else
      return E_NOINTERFACE;
    this->IdentityAddRef();
    return S_OK;
  }
  VPI_UNKNOWN_FORWARD()
  int STDMETHODCALLTYPE First() override { return value_; }
  int STDMETHODCALLTYPE Second() override { return -value_; }

 private:
  int value_;
};

// Both faces reach the same count, and the object through either.
template <int N>
void CheckOneCount(TwoFaces<N>* object) {
  IFirst* first = object;
  ISecond* second = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_ISecond, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(second->Second(), -first->First());
  EXPECT_EQ(object->IdentityCount(), 2);
  EXPECT_EQ(second->AddRef(), 3u);
  EXPECT_EQ(first->AddRef(), 4u);
  EXPECT_EQ(second->Release(), 3u);
  EXPECT_EQ(first->Release(), 2u);
  EXPECT_EQ(second->Release(), 1u);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(first));  // the primary face
  EXPECT_EQ(unknown->Release(), 1u);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(first->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(object->IdentityCount(), 1);
}

TEST(VPIUnknown, TheLastReleaseFreesAnObjectOfTheProgramWideAllocation) {
  g_destroyed = 0;
  auto* object = VPIUnknown_New<TwoFaces<1>>(7);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->IdentityCount(), 1);  // the creator's reference, no AddRef after creation
  CheckOneCount(object);
  EXPECT_EQ(g_destroyed, 0);
  ISecond* second = object;
  EXPECT_EQ(second->Release(), 0u);  // through the second face: the same count
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_cleanupOrder, 0);
}

TEST(VPIUnknown, AnObjectInItsOwnersStorageOutlivesItsCount) {
  g_destroyed = 0;
  {
    TwoFaces<0> object(3);
    CheckOneCount(&object);
    IFirst* first = &object;
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(first->First(), 3);  // still usable until its owner lets it go
    EXPECT_EQ(first->AddRef(), 1u);
  }
  EXPECT_EQ(g_destroyed, 1);
  // In place, with the block kept: the deleting destructor without bit 0.
  alignas(TwoFaces<0>) unsigned char storage[sizeof(TwoFaces<0>)];
  auto* placed = new (storage) TwoFaces<0>(5);
  EXPECT_EQ(placed->DeletingDestructor(0), static_cast<void*>(storage));
  EXPECT_EQ(g_destroyed, 2);
}

TEST(VPIUnknown, FourThreadsKeepTheCountExact) {
  g_destroyed = 0;
  auto* object = VPIUnknown_New<TwoFaces<1>>(1);
  ASSERT_NE(object, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([object, t] {
      IUnknown* face = t % 2 ? static_cast<IUnknown*>(static_cast<IFirst*>(object))
                             : static_cast<IUnknown*>(static_cast<ISecond*>(object));
      for (int i = 0; i < 50000; ++i) {
        face->AddRef();
        face->Release();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(object->IdentityCount(), 1);
  EXPECT_EQ(g_destroyed, 0);
  static_cast<IFirst*>(object)->Release();
  EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
