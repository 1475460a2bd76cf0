// The instance interface's flag word and the answers of the operations a
// class leaves to the base.
#include "model/core/videoplugininstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plumeengine/tests/flaginstance.h"

namespace {

using plume_test::FlagInstance;

TEST(VideoPluginInstanceFlags, EachSetterSetsAndClearsItsOwnBitOnly) {
  const struct {
    const char* name;
    void (CVideoPluginInstance::*set)(BOOL);
    BOOL (CVideoPluginInstance::*get)() const;
    uint32_t bit;
  } cases[] = {
      {"bypass", &CVideoPluginInstance::SetBypass, &CVideoPluginInstance::IsBypassed, kVideoFxFlagBypass},
      {"pinned first", &CVideoPluginInstance::SetPinnedFirst, &CVideoPluginInstance::IsPinnedFirst,
       kVideoFxFlagPinnedFirst},
      {"pinned last", &CVideoPluginInstance::SetPinnedLast, &CVideoPluginInstance::IsPinnedLast,
       kVideoFxFlagPinnedLast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t others : {0u, 0xFFFFFFFFu}) {
      FlagInstance instance(L"x", others & ~c.bit);
      (instance.*c.set)(TRUE);
      EXPECT_TRUE((instance.*c.get)());
      EXPECT_EQ(instance.flags, (others & ~c.bit) | c.bit);
      (instance.*c.set)(FALSE);
      EXPECT_FALSE((instance.*c.get)());
      EXPECT_EQ(instance.flags, others & ~c.bit);
    }
  }
}

TEST(VideoPluginInstanceFlags, EachQueryAnswersItsBit) {
  const struct {
    const char* name;
    BOOL (CVideoPluginInstance::*get)() const;
    uint32_t bit;
  } cases[] = {
      {"alpha", &CVideoPluginInstance::ProducesAlpha, kVideoFxFlagAlpha},
      {"bit 2", &CVideoPluginInstance::GetFlagBit2, kVideoFxFlagBit2},
      {"fields twice", &CVideoPluginInstance::RendersFieldsTwice, kVideoFxFlagFieldsTwice},
      {"frame varying", &CVideoPluginInstance::IsFrameVarying, kVideoFxFlagFrameVarying},
      {"bit 5", &CVideoPluginInstance::GetFlagBit5, kVideoFxFlagBit5},
      {"thread safe", &CVideoPluginInstance::IsThreadSafe, kVideoFxFlagThreadSafe},
      {"float pixels", &CVideoPluginInstance::SupportsFloatPixels, kVideoFxFlagFloatPixels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE((FlagInstance(L"x", c.bit).*c.get)());
    EXPECT_FALSE((FlagInstance(L"x", ~c.bit).*c.get)());
  }
  EXPECT_TRUE(FlagInstance(L"x", 0).GetNotFlagBit5());
  EXPECT_FALSE(FlagInstance(L"x", kVideoFxFlagBit5).GetNotFlagBit5());
}

TEST(VideoPluginInstanceFlags, ViewBypassesClearTheWholeBypassAndAreAnsweredUnderIt) {
  FlagInstance instance(L"x");
  instance.SetBypass(TRUE);
  for (int view = -1; view <= 9; ++view) EXPECT_TRUE(instance.IsBypassedFor(view)) << view;
  instance.SetBypassFor(TRUE, 3);
  EXPECT_FALSE(instance.IsBypassed());
  EXPECT_EQ(instance.flags, 1u << 13);
  for (int view = 0; view < 8; ++view) EXPECT_EQ(instance.IsBypassedFor(view), view == 3) << view;
  EXPECT_FALSE(instance.IsBypassedFor(11));  // views past 7 answer the whole bypass alone
  instance.SetBypassFor(TRUE, 7);
  EXPECT_EQ(instance.flags, (1u << 13) | (1u << 17));
  // A view past 7 changes no bit, but still clears the whole bypass.
  instance.SetBypass(TRUE);
  instance.SetBypassFor(TRUE, 8);
  instance.SetBypassFor(TRUE, -1);
  EXPECT_EQ(instance.flags, (1u << 13) | (1u << 17));
  instance.SetBypassFor(FALSE, 3);
  EXPECT_EQ(instance.flags, 1u << 17);
}

// The answers an instance gives where its class adds nothing: each
// operation's quiet result, and its error answer for bad arguments.
TEST(VideoPluginInstanceBase, OperationsAnswerAsTheInterfaceSays) {
  FlagInstance instance(L"Glow");
  wchar_t text[16];
  const auto filled = [&] {
    wcscpy(text, L"junk");
    return text;
  };
  VideoFxKeyframeInfo info = {};
  int a = 0, b = 0;
  uint8_t record[40];
  CVideoPluginCookedInfo* cooked = reinterpret_cast<CVideoPluginCookedInfo*>(&instance);
  VideoFxImage image = {};
  const struct {
    const char* name;
    std::function<HRESULT()> run;
    HRESULT expected;
    bool emptiesText;
  } cases[] = {
      {"GetKeyframeInfo without keyframes", [&] { return instance.GetKeyframeInfo(&info, 0); }, E_INVALIDARG, false},
      {"GetKeyframeInfo at a bad index", [&] { return instance.GetKeyframeInfo(&info, -1); }, E_INVALIDARG, false},
      {"GetKeyframeRecord", [&] { return instance.GetKeyframeRecord(record, 40, 0); }, E_INVALIDARG, false},
      {"GetParamInfo", [&] { return instance.GetParamInfo(0, &a, &b, filled(), 16, nullptr, 0); }, E_FAIL, false},
      {"GetParamRange", [&] { return instance.GetParamRange(0, nullptr); }, E_FAIL, false},
      {"GetParamDisplayRange", [&] { return instance.GetParamDisplayRange(3, nullptr); }, E_FAIL, false},
      {"GetParamChoiceText", [&] { return instance.GetParamChoiceText(0, 1, filled(), 16); }, E_FAIL, true},
      {"GetParamKeyInfo", [&] { return instance.GetParamKeyInfo(0, 0, nullptr, nullptr); }, E_FAIL, false},
      {"GetHelpFile", [&] { return instance.GetHelpFile(filled(), 16); }, E_FAIL, true},
      {"GetPresetName", [&] { return instance.GetPresetName(0, filled(), 16); }, E_FAIL, true},
      {"GetUIKindName", [&] { return instance.GetUIKindName(0, filled(), 16); }, S_OK, true},
      {"LoadPreset", [&] { return instance.LoadPreset(L"Default"); }, E_NOTIMPL, false},
      {"SavePreset", [&] { return instance.SavePreset(L"Mine"); }, E_NOTIMPL, false},
      {"DeletePreset", [&] { return instance.DeletePreset(L"Mine"); }, E_NOTIMPL, false},
      {"CreateCooked", [&] { return instance.CreateCooked(&cooked, FALSE, 0, 0, -1, 30.0); }, E_NOTIMPL, false},
      {"CreateCooked to null", [&] { return instance.CreateCooked(nullptr, TRUE, 0, 0, 10, 0.0); }, E_NOTIMPL, false},
      {"ApplyFilter", [&] { return instance.ApplyFilter(image, image, 0.5, nullptr); }, E_NOTIMPL, false},
      {"ApplyTransition", [&] { return instance.ApplyTransition(image, image, image, 0.5, nullptr); }, E_NOTIMPL,
       false},
      {"SetKeyframeInfo", [&] { return instance.SetKeyframeInfo(&info, 0); }, S_OK, false},
      {"InsertKeyframe", [&] { return instance.InsertKeyframe(100); }, S_OK, false},
      {"SetOutputSize", [&] { return instance.SetOutputSize(720, 480); }, S_OK, false},
      {"the exported creation", [&] {
         return CVideoPluginInstance_Create(nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr); }, S_OK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.expected);
    if (c.emptiesText) EXPECT_EQ(text[0], 0);
  }
  EXPECT_EQ(cooked, nullptr);  // no cooked state handed out
  EXPECT_EQ(instance.MoveKeyframe(0, 4, 100, 1), 4);
  EXPECT_EQ(instance.GetUIDefault(), 0);
  EXPECT_FALSE(instance.HasStateObject());
  EXPECT_EQ(instance.GetFilterCache(), nullptr);
  EXPECT_EQ(instance.GetPlumePlugIn(), nullptr);
}

TEST(VideoPluginInstanceBase, TheLastKeyframeTimeIsTenSecondsWithFewerThanTwoKeyframes) {
  const struct {
    std::vector<int64_t> keys;
    int64_t last;
  } cases[] = {{{}, 100000000}, {{5}, 100000000}, {{0, 70}, 70}, {{0, 20, 3}, 3}};
  for (const auto& c : cases) {
    FlagInstance instance(L"x");
    instance.keys = c.keys;
    EXPECT_EQ(instance.GetLastKeyframeTime(), c.last) << c.keys.size();
  }
}

TEST(VideoPluginInstanceBase, TheOwnerReferenceNamesTheInstanceInItsChain) {
  CVideoEffectChain chain;
  auto* first = new FlagInstance(L"a");
  auto* second = new FlagInstance(L"b");
  chain.InsertInstance(first);
  chain.InsertInstance(second);
  int owner = 0;
  EXPECT_EQ(second->AttachToOwner(&owner, kVideoFxOwnerUnused, 0), S_OK);
  EXPECT_EQ(second->ownerRef.chainId, 18);
  VideoFxOwnerRef ref = {};
  ref.Copy(second->ownerRef);
  EXPECT_EQ(ref.kind, kVideoFxOwnerUnused);
  EXPECT_EQ(ref.GetChain(), nullptr);  // kind 10 names no chain
  EXPECT_EQ(ref.GetInstance(), nullptr);
  EXPECT_EQ(ref.GetProject(), nullptr);
  ref.Clear();
  EXPECT_EQ(ref.owner, nullptr);
  EXPECT_EQ(ref.GetDuration(), 0);
}

}  // namespace
