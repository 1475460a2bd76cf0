// The object base and the texts across the interfaces: one identity per
// object, null outs refused, texts cut to what the model takes, and every
// object holding exactly one reference on its root.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

#include "scripting/application.h"
#include "scripting/bstr.h"
#include "scripting/objectbase.h"
#include "scripting/objects/fileopen.h"
#include "scripting/objects/mediamarkerobject.h"
#include "scripting/objects/objectfactories.h"
#include "scripting/project.h"

namespace {

// Reference counts are the yardstick here: CountOf takes an extra reference and returns what
// Release reports, which is the count as it stood before. The identity test gathers makers of
// script objects in one list, has each make an object on a shared root, checks its COM answers and
// releases it, expecting the root's count to rise by one and fall back. The factories must be
// installed before the makers run, and the objects' live count is compared once they are
// uninstalled. The other tests cover texts crossing into and out of BSTRs and the refusal of
// unknown names and ids.
ULONG CountOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST(ScriptBstr, IncomingTextsAreCutAndNullReadsEmpty) {
  struct Case {
    int length;
    int expected;
  };
  // The lengths sit on both sides of the cut: 3999 characters pass whole, while 4000 and 5000 both
  // come out as 3999.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3999, 3999}, Case{4000, 3999}, Case{5000, 3999}}) {
    std::wstring text(static_cast<size_t>(c.length), L'a');
    // The letters cycle through the alphabet so that a shifted text fails the comparison as well
    // as a short one; index 27 holds 'b', for instance.
    for (int i = 0; i < c.length; ++i) text[static_cast<size_t>(i)] = static_cast<wchar_t>(L'a' + i % 26);
    BSTR incoming = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    const BstrBuffer buffer(incoming);
    // The incoming BSTR is freed before the buffer is read, so the buffer has to hold its own copy
    // of the characters.
    SysFreeString(incoming);
    EXPECT_EQ(buffer.Length(), c.expected) << c.length;
    EXPECT_EQ(std::wstring(buffer.Text()), text.substr(0, static_cast<size_t>(c.expected))) << c.length;
  }
  const BstrBuffer none(nullptr);
  EXPECT_TRUE(none.Empty());
  EXPECT_STREQ(none.Text(), L"");

  BSTR out = nullptr;
  EXPECT_EQ(AllocBstrCopy(L"x", nullptr), E_POINTER);
  // A null text still gives a BSTR, one of length 0, whereas the null out pointer just above is
  // refused.
  ASSERT_EQ(AllocBstrCopy(nullptr, &out), S_OK);
  EXPECT_EQ(SysStringLen(out), 0u);
  SysFreeString(out);
}

// Every factory of the root: what it makes.
struct Factory {
  std::string name;
  std::function<IDispatch*(ScriptRoot*)> make;
};

// The object a member of `owner` hands out for one whole-number argument (or none).
IDispatch* MemberObject(ScriptObject* owner, const wchar_t* member, const LONG* argument) {
  VARIANT result;
  VariantInit(&result);
  VARIANT value;
  VariantInit(&value);
  DISPPARAMS params{};
  // Without an argument the zeroed DISPPARAMS stands for a call with none. With one, it points at
  // the local VARIANT, which lives until Invoke has returned.
  if (argument) {
    V_VT(&value) = VT_I4;
    V_I4(&value) = *argument;
    params = DISPPARAMS{&value, nullptr, 1, 0};
  }
  const DISPID id = owner->FindMember(member);
  if (id == DISPID_UNKNOWN) return nullptr;
  // Both flags are passed so that the helper works for members that are properties and for those
  // that are methods.
  if (FAILED(owner->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &params, &result, nullptr,
                           nullptr))) {
    return nullptr;
  }
  // The result is not cleared when it is an object: its reference passes to the caller, who must
  // release it. Anything else is cleared and read as null.
  return V_VT(&result) == VT_DISPATCH ? V_DISPATCH(&result) : (VariantClear(&result), nullptr);
}

// Every service object the root and the project object make, by the member scripts call.
struct MemberFactory {
  const wchar_t* member;
  bool ofProject;   // a member of Tavro.Project, not of the root
  bool argument;    // takes one whole number
  LONG value;
};
constexpr MemberFactory kMemberFactories[] = {
    {L"Track", false, false, 0},         {L"Event", false, false, 0},      {L"Take", false, false, 0},
    {L"Media", false, false, 0},         {L"Group", false, false, 0},      {L"Bins", false, false, 0},
    {L"Renderer", false, false, 0},      {L"PlugIns", false, true, 1},     {L"FileOpen", false, false, 0},
    {L"Bus", false, false, 0},           {L"VideoMotion", false, false, 0}, {L"Markers", true, true, 1},      {L"OutputEffects", true, false, 0},
    {L"BusEffects", true, true, 0},      {L"BusEnvelopes", true, true, -2},
};

TEST(ScriptObjectBase, OneIdentityNullOutsRefusedAndOneRootReferencePerObject) {
  ScriptRoot* root = ScriptRoot::Create();
  ASSERT_NE(root, nullptr);
  // Counted after the root is made, so the root is in both readings and the final comparison
  // covers the objects made from it.
  const LONG liveBefore = ScriptObject::LiveCount();
  const Factory factories[] = {
      {"project", [](ScriptRoot* r) -> IDispatch* { return ScriptProjectObject::Create(r); }},
      {"project through the root", [](ScriptRoot* r) -> IDispatch* {
         VARIANT result;
         VariantInit(&result);
         DISPPARAMS none{};
         const DISPID id = r->FindMember(L"project");  // names match without regard to case
         if (FAILED(r->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr))) return nullptr;
         return V_VT(&result) == VT_DISPATCH ? V_DISPATCH(&result) : nullptr;
       }},
      // A media file's markers (none here: no media with that id), made by Tavro.Media.Markers(m, kind).
      {"media markers", [](ScriptRoot* r) -> IDispatch* {
         ScriptMediaMarkerObject* markers = nullptr;
         return SUCCEEDED(ScriptMediaMarkerObject::Create(r, 424242, kScriptMediaMarkers, &markers)) ? markers : nullptr;
       }},
      // The one object that keeps another: its sink (a root of its own here) goes with it.
      {"file-open object holding a sink", [](ScriptRoot* r) -> IDispatch* {
         ScriptFileOpenObject* open = ScriptFileOpenObject::Create(r);
         IDispatch* sink = ScriptRoot::Create();
         if (!open || !sink) return open;
         VARIANT value;
         V_VT(&value) = VT_DISPATCH;
         V_DISPATCH(&value) = sink;
         // A property put names its value argument DISPID_PROPERTYPUT, hence the one named
         // argument in the parameters.
         DISPID put = DISPID_PROPERTYPUT;
         DISPPARAMS params{&value, &put, 1, 1};
         open->Invoke(open->FindMember(L"Sink"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
         // The local reference goes here, leaving the sink to the object that was given it.
         sink->Release();
         return open;
       }},
  };
  std::vector<Factory> all(std::begin(factories), std::end(factories));
  for (const MemberFactory& m : kMemberFactories) {
    std::string name;
    for (const wchar_t* c = m.member; *c; ++c) name += static_cast<char>(*c);
    all.push_back({name, [m](ScriptRoot* r) -> IDispatch* {
                     const LONG* argument = m.argument ? &m.value : nullptr;
                     if (!m.ofProject) return MemberObject(r, m.member, argument);
                     ScriptProjectObject* project = ScriptProjectObject::Create(r);
                     if (!project) return nullptr;
                     IDispatch* made = MemberObject(project, m.member, argument);
                     // The project goes before the made object is examined. Had that object kept
                     // the project alive, the root would carry two more references instead of the
                     // one expected.
                     project->Release();
                     return made;
                   }});
  }
  ScriptObjects_InstallFactories();
  for (const Factory& f : all) {
    SCOPED_TRACE(f.name);
    const ULONG rootBefore = CountOf(root);
    IDispatch* object = f.make(root);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CountOf(root), rootBefore + 1);
    IUnknown* unknown = nullptr;
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(dispatch));
    // Preset to a non-null value, so the null check shows that the failed query wrote to it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(IID_IStream, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(object->GetTypeInfoCount(nullptr), E_POINTER);
    LPOLESTR anyName[] = {const_cast<LPOLESTR>(L"Name")};
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, anyName, 1, 0, nullptr), E_POINTER);
    unknown->Release();
    dispatch->Release();
    // The two queried references are already released, so 0 here means that nothing else holds the
    // object.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(CountOf(root), rootBefore);
  }
  ScriptObjects_UninstallFactories();
  EXPECT_EQ(ScriptObject::LiveCount(), liveBefore);
  EXPECT_EQ(root->Release(), 0u);
}

TEST(ScriptObjectBase, UnknownNamesAndMembersAreRefused) {
  ScriptRoot* root = ScriptRoot::Create();
  ASSERT_NE(root, nullptr);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  DISPID id = 0;
  EXPECT_EQ(root->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // The id started as 0, so this shows that the failed lookup wrote the unknown id.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  DISPPARAMS none{};
  EXPECT_EQ(root->Invoke(12345, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  root->Release();
}

}  // namespace
