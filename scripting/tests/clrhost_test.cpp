// The runtime host's domains over a runtime of the test's own (the hosting
// interface answered in process): six domains at a time, a seventh refused,
// only a slot's domain unloaded, and every slot's domain unloaded when the
// host goes.
#include "scripting/clrhost.h"

#include <gtest/gtest.h>

#include <mscoree.h>

#include <vector>

namespace {

const IID kAppDomainIid = {0x05F696DC, 0x2B29, 0x3663, {0xAD, 0x8B, 0xC4, 0x38, 0x9C, 0xF2, 0xA7, 0x13}};

// A domain that answers the application-domain interface unless told not to.
class FakeDomain final : public IUnknown {
 public:
  explicit FakeDomain(bool answers) : answers_(answers) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && !(answers_ && iid == kAppDomainIid)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }  // the runtime keeps the block
  ULONG references = 1;

 private:
  bool answers_;
};

class FakeRuntime final : public ICorRuntimeHost {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE CreateLogicalThreadState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteLogicalThreadState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SwitchInLogicalThreadState(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SwitchOutLogicalThreadState(DWORD**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LocksHeldByLogicalThread(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MapFile(HANDLE, HMODULE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConfiguration(ICorConfiguration**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Start() override { return ++starts, S_OK; }
  HRESULT STDMETHODCALLTYPE Stop() override { return ++stops, S_OK; }
  HRESULT STDMETHODCALLTYPE CreateDomain(LPCWSTR, IUnknown*, IUnknown** domain) override {
    domains.push_back(new FakeDomain(domainsAnswer));
    *domain = domains.back();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultDomain(IUnknown** domain) override {
    defaultDomain.AddRef();
    *domain = &defaultDomain;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumDomains(HDOMAINENUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NextDomain(HDOMAINENUM, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CloseEnum(HDOMAINENUM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateDomainEx(LPCWSTR, IUnknown*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateDomainSetup(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateEvidence(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnloadDomain(IUnknown* domain) override {
    unloaded.push_back(domain);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CurrentDomain(IUnknown**) override { return E_NOTIMPL; }

  ~FakeRuntime() {
    for (FakeDomain* d : domains) delete d;
  }
  ULONG references = 1;
  int starts = 0, stops = 0;
  bool domainsAnswer = true;
  FakeDomain defaultDomain{true};
  std::vector<FakeDomain*> domains;
  std::vector<IUnknown*> unloaded;
};

TEST(ClrHostDomains, SixDomainsAtATimeOnlyASlotsDomainUnloadsAndTheHostUnloadsTheRestWhenItGoes) {
  FakeRuntime runtime;
  {
    CCLRHost host;
    IUnknown* domain = nullptr;
    EXPECT_EQ(host.CreateDomain(L"before a start", &domain), E_UNEXPECTED);
    ASSERT_EQ(host.StartRuntime(&runtime), S_OK);
    EXPECT_TRUE(host.Started());
    EXPECT_EQ(runtime.starts, 1);
    EXPECT_EQ(host.GetAppDomain(), &runtime.defaultDomain);

    IUnknown* made[kClrDomainSlots] = {};
    for (IUnknown*& d : made) ASSERT_EQ(host.CreateDomain(L"component", &d), S_OK);
    EXPECT_EQ(host.DomainCount(), kClrDomainSlots);
    EXPECT_EQ(runtime.domains.size(), static_cast<size_t>(kClrDomainSlots));
    // A seventh: refused before the runtime is asked.
    EXPECT_EQ(host.CreateDomain(L"seventh", &domain), E_OUTOFMEMORY);
    EXPECT_EQ(domain, nullptr);
    EXPECT_EQ(runtime.domains.size(), static_cast<size_t>(kClrDomainSlots));

    // The default domain is in no slot: nothing is unloaded.
    IUnknown* notInASlot = host.GetAppDomain();
    EXPECT_EQ(host.UnloadDomain(&notInASlot), E_UNEXPECTED);
    EXPECT_EQ(notInASlot, &runtime.defaultDomain);
    EXPECT_TRUE(runtime.unloaded.empty());

    // A slot's domain: unloaded, the pointer cleared, the slot free again.
    IUnknown* third = made[2];
    ASSERT_EQ(host.UnloadDomain(&made[2]), S_OK);
    EXPECT_EQ(made[2], nullptr);
    ASSERT_EQ(runtime.unloaded.size(), 1u);
    EXPECT_EQ(runtime.unloaded[0], third);
    EXPECT_EQ(static_cast<FakeDomain*>(third)->references, 0u);
    EXPECT_EQ(host.CreateDomain(L"again", &made[2]), S_OK);

    // A domain without the application-domain interface: unloaded at once, the error returned.
    ASSERT_EQ(host.UnloadDomain(&made[0]), S_OK);
    runtime.domainsAnswer = false;
    const size_t unloadedBefore = runtime.unloaded.size();
    EXPECT_EQ(host.CreateDomain(L"no interface", &domain), E_NOINTERFACE);
    EXPECT_EQ(domain, nullptr);
    EXPECT_EQ(runtime.unloaded.size(), unloadedBefore + 1);
    EXPECT_EQ(host.DomainCount(), kClrDomainSlots - 1);
  }
  // The host's end: the five domains left unloaded, the runtime stopped and let go.
  EXPECT_EQ(runtime.unloaded.size(), 3u + (kClrDomainSlots - 1));
  for (FakeDomain* d : runtime.domains) EXPECT_EQ(d->references, 0u);
  EXPECT_EQ(runtime.defaultDomain.references, 1u);
  EXPECT_EQ(runtime.stops, 1);
  EXPECT_EQ(runtime.references, 1u);
}

// A machine without the runtime: no library, or a library without the
// binding. Start fails with E_UNEXPECTED, the host stays empty and refuses
// domains, and it can be asked again (start-up goes on without it).
TEST(ClrHostStart, WithoutTheRuntimesLibraryStartIsUnexpectedAndTheHostStaysEmpty) {
  for (const wchar_t* library : {L"tavro-no-such-runtime.dll", L"kernel32.dll"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(library)));
    CCLRHost host(library);
    EXPECT_EQ(host.Start(kClrRuntimeVersion), E_UNEXPECTED);
    EXPECT_FALSE(host.Started());
    EXPECT_EQ(host.GetAppDomain(), nullptr);
    IUnknown* domain = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(host.CreateDomain(L"component", &domain), E_UNEXPECTED);
    EXPECT_EQ(host.DomainCount(), 0);
    EXPECT_EQ(host.Start(kClrRuntimeVersion), E_UNEXPECTED);
  }
}

}  // namespace
