// The template and status texts of a configured device come from its driver:
// what the driver gives is shown, cut to the list's room; a driver that gives
// none, fails, throws or faults shows empty texts, and the page's list of
// devices carries them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "controlsurface/manager/devicetexts.h"
#include "controlsurface/manager/surfaceslots.h"
#include "controlsurface/tests/surfacefixture.h"

namespace devicetexts {  // named: the tests are built as unity files
namespace {

// One static driver serves as its own class factory, so the class object, CreateInstance and every
// query end in the same QueryInterface. SetUp registers the class and adds one device of it; the
// tests then change g_driver.answer and ask for the texts again. Each text call reads answer
// afresh, so the device need not be recreated between cases. TearDown removes the devices and
// checks that the shared reference count is back at zero.
const CLSID kTextsClass = {0x6A0C4E21, 0x5B13, 0x4D2F, {0x8E, 0x61, 0x2C, 0x9A, 0x17, 0x44, 0x0B, 0x71}};

enum class TextsAnswer { Gives, NoInfo, Fails, Throws, Faults, FillsAll };

// A device driver whose texts answer as the case asks; owned by the test.
class TextsDriver final : public ISurfaceDriverInfo, public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown and ISurfaceDriverInfo give the same base pointer, so the object's COM identity
    // stays the same. NoInfo hides the interface only from later queries, so that case needs a
    // host that queries again for each request.
    if (IsEqualIID(iid, IID_IClassFactory))
      *out = static_cast<IClassFactory*>(this);
    else if (IsEqualIID(iid, IID_IUnknown) || (IsEqualIID(iid, IID_ISurfaceDriverInfo) && answer != TextsAnswer::NoInfo))
      *out = static_cast<ISurfaceDriverInfo*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Nothing is deleted at zero: g_driver has static storage, and the count exists for TearDown to
  // check.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override { return QueryInterface(iid, out); }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
  STDMETHODIMP GetTemplateText(wchar_t* buffer, uint32_t chars) override { return Give(L"Bank A", buffer, chars); }
  STDMETHODIMP GetStatusText(wchar_t* buffer, uint32_t chars) override { return Give(L"Ready", buffer, chars); }

  TextsAnswer answer = TextsAnswer::Gives;
  ULONG refs = 0;

 private:
  HRESULT Give(const wchar_t* text, wchar_t* buffer, uint32_t chars) {
    switch (answer) {
      // Text is left in the buffer before the failure is returned, so the test shows that a failed
      // call's partial output is dropped.
      case TextsAnswer::Fails: lstrcpynW(buffer, L"half written", static_cast<int>(chars)); return E_FAIL;
      case TextsAnswer::Throws: throw std::runtime_error("driver bug");
      case TextsAnswer::Faults: *nowhere = 1; return S_OK;  // an access violation writing 0x0
      case TextsAnswer::FillsAll:
        for (uint32_t i = 0; i < chars; ++i) buffer[i] = L'x';  // no terminator
        return S_OK;
      // lstrcpynW copies at most chars - 1 characters and adds the terminator.
      default: lstrcpynW(buffer, text, static_cast<int>(chars)); return S_OK;
    }
  }
  // Volatile makes the compiler load the pointer at run time, so it cannot treat the write as a
  // known null store and drop it.
  static inline int* volatile nowhere = nullptr;
};

TextsDriver g_driver;

HRESULT __stdcall TextsClassObject(REFCLSID, REFIID iid, void** out) { return g_driver.QueryInterface(iid, out); }

class DeviceTextsTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    // The driver outlives each test, so an answer left by an earlier one must be reset.
    g_driver.answer = TextsAnswer::Gives;
    ASSERT_EQ(surface->CreateDeviceHost(L"C:\\no such folder"), S_OK);
    // The class must be registered before AddDevice asks for it by its CLSID.
    surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kTextsClass, L"Texts", 0), &TextsClassObject);
    ASSERT_EQ(ExternalControl_AddDevice(surface, kTextsClass), S_OK);
  }
  void TearDown() override {
    g_driver.answer = TextsAnswer::Gives;
    ExternalControl_RemoveAllDevices(surface);
    SurfaceTest::TearDown();
    // Checked after the base TearDown, so references released during that step are counted too.
    EXPECT_EQ(g_driver.refs, 0u) << "every reference the host took is given back";
  }
};

TEST_F(DeviceTextsTest, TheDriversTextsOrNoneWhenItGivesNoneOrFails) {
  // One place is kept for the terminator that FillsAll leaves out.
  const std::wstring filled(kDeviceTextChars - 1, L'x');
  const struct {
    TextsAnswer answer;
    HRESULT result;
    std::wstring templateText, status;
  } cases[] = {
      {TextsAnswer::Gives, S_OK, L"Bank A", L"Ready"},
      {TextsAnswer::NoInfo, S_FALSE, L"", L""},
      {TextsAnswer::Fails, S_FALSE, L"", L""},
      {TextsAnswer::Throws, S_FALSE, L"", L""},
      {TextsAnswer::Faults, S_FALSE, L"", L""},
      {TextsAnswer::FillsAll, S_OK, filled, filled},
  };
  for (const auto& c : cases) {
    // A failure prints the enum's number, for example 4 for Faults.
    SCOPED_TRACE(static_cast<int>(c.answer));
    g_driver.answer = c.answer;
    wchar_t text[kDeviceTextChars];
    // The seed text makes a buffer left untouched differ from the expected empty string. The
    // Status call below starts from whatever the Template call left.
    lstrcpyW(text, L"before");
    EXPECT_EQ(ControlSurface_GetDeviceText(surface, surface->GetDevice(0), DeviceText::Template, text, kDeviceTextChars),
              c.result);
    EXPECT_EQ(std::wstring(text), c.templateText);
    EXPECT_EQ(ControlSurface_GetDeviceText(surface, surface->GetDevice(0), DeviceText::Status, text, kDeviceTextChars),
              c.result);
    EXPECT_EQ(std::wstring(text), c.status);
  }
}

TEST_F(DeviceTextsTest, ThePagesDeviceListCarriesTheTextsAndANullRecordHasNone) {
  const auto devices = ExternalControl_ActiveDevices(surface);
  // ASSERT stops the test here, as devices[0] would be out of range in an empty list.
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, L"Texts");
  EXPECT_EQ(devices[0].templateText, L"Bank A");
  EXPECT_EQ(devices[0].status, L"Ready");
  wchar_t text[8] = L"before";
  EXPECT_EQ(ControlSurface_GetDeviceText(surface, nullptr, DeviceText::Status, text, 8), S_FALSE);
  EXPECT_STREQ(text, L"") << "the buffer is emptied first";
  // A null buffer with a nonzero size must be refused, not written to.
  EXPECT_EQ(ControlSurface_GetDeviceText(surface, surface->GetDevice(0), DeviceText::Status, nullptr, 8), S_FALSE);
}

}  // namespace
}  // namespace devicetexts
