// Effect and parameter objects as scripts use them, against a real project
// with its undo store, the host's own OpenFX test plug-ins and audio plug-in
// classes of the test's own: the audio track chain's limit and the envelopes
// that move with an insertion, effect objects that follow their effect and
// fail cleanly once it is gone, and the parameter object's edge table; each
// checked on the model itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effectsui/tests/invertreference.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzmetric.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/vocabulary/results.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/tracklifecycle.h"
#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/edit/buses.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/channellist.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/edit/trackremoval.h"
#include "model/mixer/trackfx.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/services/videoeffects.h"
#include "model/storage/mediafxchainstream.h"
#include "model/video/videocontext.h"
#include "persistence/undocommands.h"
#include "scripting/application.h"
#include "scripting/render/templatefile.h"
#include "scripting/scriptfile.h"
#include "kernel/fileio/writers/templatestore.h"
#include "kernel/vocabulary/results.h"
#include "plumeengine/plumeparamcurve.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepresets.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "scripting/tests/scriptprojectfixture.h"

namespace {

using scripttest::Narrow;

constexpr int64_t kSecond = 10000000;
const CLSID kGain = {0x7c200001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kEcho = {0x7c200002, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kChorus = {0x7c200003, 0x3, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr int32_t kFirstFxEnvelope = 301;
constexpr const wchar_t* kInvertId = L"{Plume:net.tavro.test.invert}";

std::wstring Text(const CLSID& id) {
  wchar_t text[64] = {};
  StringFromGUID2(id, text, 64);
  return text;
}

// A path as a JScript string literal's text.
std::wstring Escaped(const std::wstring& path) {
  std::wstring out;
  for (wchar_t c : path) out += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
  return out;
}

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring exe = path;
  return exe.substr(0, exe.find_last_of(L'\\') + 1);
}

// What every script of these tests starts with: the ids the test hands over
// and two checks that throw with what went wrong.
constexpr const wchar_t* kPrelude =
    L"var args = Tavro.Arguments.split('|'), video = +args[0], event = args[1], audio = +args[2];\n"
    L"var INVERT = '{Plume:net.tavro.test.invert}', PARAMS = '{Plume:net.tavro.test.params}';\n"
    L"function check(c, what) { if (!c) throw new Error(what); }\n"
    L"function fails(f, code, what) {\n"
    L"  try { f(); } catch (e) {\n"
    L"    if ((e.number >>> 0) == code) return;\n"
    L"    throw new Error(what + ': 0x' + (e.number >>> 0).toString(16));\n"
    L"  }\n"
    L"  throw new Error(what + ': no failure');\n"
    L"}\n";

class ScriptEffectsTest : public scripttest::ScriptProjectTest {
 protected:
  void SetUp() override {
    ScriptProjectTest::SetUp();
    // The host's test plug-ins and the parameter filter built beside this test.
    const std::wstring folders = ExeFolder() + L"..\\plumeengine\\OFX Video Plug-Ins;" + ExeFolder() +
                                 L"..\\plumeengine\\OFX Video Plug-Ins\\Generators;" + ExeFolder() +
                                 L"OFX Script Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folders.c_str());
    HRESULT hr = E_FAIL;
    manager_ = std::make_unique<CPlumePlugInManager>(&hr);
    ASSERT_EQ(hr, S_OK);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_EQ(manager_->ScanAll(self), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager_.get()), S_OK);
    listed_ = true;
    previous_ = ModelServices_SetVideoEffects(VideoEffects_ModelService());
    AudioGraphStream_InstallDefault();
    MediaFxChain_InstallPersist(TRUE);  // as the program does: media chains are stored and undone
    // The plug-in tree keeps its arrangement in a settings section of the test's own, made anew.
    QzMetric_DeleteUserMetrics(kSettingsProduct, kSettingsVersion);
    ASSERT_EQ(QzMetric_Open(kSettingsProduct, kSettingsVersion, L"Plug-In Manager.1", &settings_), S_OK);
    PlugInTree_SetSettingsKey(settings_);
    QzPlugIn_RegisterClass(kGain, L"Gain", 2);
    QzPlugIn_RegisterClass(kEcho, L"Echo", 3);
    QzPlugIn_RegisterClass(kChorus, L"Chorus", 1);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&videoTrack, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audioTrack, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    ASSERT_TRUE(SUCCEEDED(Track_AddEvent(&event, project, videoTrack, 0, 4 * kSecond)) && event);
  }
  void TearDown() override {
    if (project) Project_Destroy(project, TRUE, TRUE);
    project = nullptr;
    MediaFxChain_InstallPersist(FALSE);
    ModelServices_SetVideoEffects(previous_);
    if (listed_) VideoPlugInList_Shutdown();
    manager_.reset();
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    for (const CLSID* id : {&kGain, &kEcho, &kChorus}) QzPlugIn_UnregisterClass(*id);
    PlugInTree_SetSettingsKey(nullptr);
    QzMetric_Close(settings_);
    QzMetric_DeleteUserMetrics(kSettingsProduct, kSettingsVersion);
    ScriptProjectTest::TearDown();
  }

  // Runs the script after the prelude; a failure names the script's own words.
  void RunScript(const std::wstring& body) {
    const std::wstring arguments = std::to_wstring(videoTrack->id) + L"|" +
                                   std::to_wstring(static_cast<long long>(event->identity)) + L"|" +
                                   std::to_wstring(audioTrack->id);
    const HRESULT hr = Run(std::wstring(kPrelude) + body, arguments);
    ASSERT_EQ(hr, S_OK) << Narrow(Details());
  }
  void Undo() { ASSERT_EQ(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr), S_OK); }

  std::vector<std::wstring> AudioNames() {
    std::vector<std::wstring> names;
    if (!Track_HasAudioFxChain(audioTrack)) return names;
    CQzAudioGraph* graph = Track_GetAudioFxChain(audioTrack);
    for (int i = 0; i < graph->Count(); ++i) {
      IQzAudioFilter* plugin = nullptr;
      EXPECT_EQ(Graph_GetPlugIn(graph, &plugin, i), S_OK);
      CLSID id{};
      plugin->GetClassId(&id);
      names.push_back(id == kGain ? L"Gain" : id == kEcho ? L"Echo" : id == kChorus ? L"Chorus" : L"?");
      plugin->Release();
    }
    graph->Release();
    return names;
  }
  // The slots of the plug-in envelopes, in the order of their type keys.
  std::vector<int32_t> EnvelopeSlots() {
    std::vector<int32_t> slots;
    for (int32_t key = kFirstFxEnvelope; key < kFirstFxEnvelope + 3; ++key) {
      const Envelope* e = EnvelopeList_Find(&audioTrack->envelopes, key);
      slots.push_back(e ? e->effectSlot : -1);
    }
    return slots;
  }
  CVideoEffectChain* EventChain() {
    QZEVENT* now = Project_FindEventById(project, videoTrack, EventIdentity_Low(event->identity),
                                         EventIdentity_High(event->identity));
    return now ? now->video.fxChain : nullptr;
  }

  // The chain of the owner kind: the medium's, the event's transitions, the track's own.
  CVideoEffectChain* ChainOf(int kind, LONG mediaId) {
    QZEVENT* now = Project_FindEventById(project, videoTrack, EventIdentity_Low(event->identity),
                                         EventIdentity_High(event->identity));
    QZMEDIA* record = nullptr;
    switch (kind) {
      case kVideoFxOwnerMedia:
        return SUCCEEDED(project->mediaList.FindById(mediaId, &record)) && record ? record->fxChain : nullptr;
      case kVideoFxOwnerFadeIn: return now ? now->video.fadeInChain : nullptr;
      case kVideoFxOwnerFadeOut: return now ? now->video.fadeOutChain : nullptr;
      case kVideoFxOwnerTrack: return videoTrack->video.fxChain;
      case kVideoFxOwnerCompositor: return videoTrack->video.blocks[0].chain;
      default: return videoTrack->video.blocks[1].chain;
    }
  }

  QZTRACK* videoTrack = nullptr;
  QZTRACK* audioTrack = nullptr;
  QZEVENT* event = nullptr;

 private:
  static constexpr const wchar_t* kSettingsProduct = L"Tavro Script Effects Tests";
  static constexpr DWORD kSettingsVersion = 0x0A000000;
  std::unique_ptr<CPlumePlugInManager> manager_;
  HQZMETRIC settings_ = nullptr;
  bool listed_ = false;
  IModelVideoEffects* previous_ = nullptr;
};

TEST_F(ScriptEffectsTest, AnAudioTrackChainRefusesThe33rdPlugInAndAnInsertAtTheFrontMovesTheEnvelopes) {
  // Three plug-ins, each with an envelope of its first parameter.
  int32_t slot = 0;
  for (const CLSID* id : {&kGain, &kEcho, &kChorus}) {
    ASSERT_EQ(Track_AddAudioFxByClassId(project, audioTrack, *id, FALSE, FALSE), S_OK);
    tQZENVELOPE_PT point{};
    point.value = 0.5f;
    ASSERT_EQ(EnvelopeList_Add(&audioTrack->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f,
                               kFirstFxEnvelope + slot, 1, &point),
              S_OK);
    Envelope* e = EnvelopeList_Find(&audioTrack->envelopes, kFirstFxEnvelope + slot);
    ASSERT_NE(e, nullptr);
    e->effectSlot = slot++;
    e->paramIndex = 0;
    e->classId = *id;
  }
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Track.Effects(audio);\n"
                                    L"check(fx.Add('" + Text(kChorus) + L"', 0) == 0, 'in front');\n"
                                    L"check(fx.Count == 4, 'four');\n"
                                    L"check(fx.PlugIn(0) == '" + Text(kChorus) + L"', 'the class');\n"));
  EXPECT_EQ(AudioNames(), (std::vector<std::wstring>{L"Chorus", L"Gain", L"Echo", L"Chorus"}));
  EXPECT_EQ(EnvelopeSlots(), (std::vector<int32_t>{1, 2, 3}));

  // Up to 32, then the 33rd is refused and the chain stays as it was.
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Track.Effects(audio);\n"
                                    L"while (fx.Count < 32) fx.Add('" + Text(kEcho) + L"');\n"
                                    L"fails(function () { fx.Add('" + Text(kGain) + L"', 0); }, 0x8004E02E, '33rd');\n"
                                    L"check(fx.Count == 32, 'still 32');\n"));
  const std::vector<std::wstring> full = AudioNames();
  ASSERT_EQ(full.size(), 32u);
  EXPECT_EQ(full[0], L"Chorus");
  EXPECT_EQ(EnvelopeSlots(), (std::vector<int32_t>{1, 2, 3}));
  // Each run is one step: undoing the second leaves the four plug-ins.
  Undo();
  EXPECT_EQ(AudioNames(), (std::vector<std::wstring>{L"Chorus", L"Gain", L"Echo", L"Chorus"}));
  Undo();
  EXPECT_EQ(AudioNames(), (std::vector<std::wstring>{L"Gain", L"Echo", L"Chorus"}));
  EXPECT_EQ(EnvelopeSlots(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ScriptEffectsTest, AnEffectObjectFollowsItsEffectFailsOnceItIsGoneAndWorksAgainAfterUndo) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event);\n"
                                    L"check(fx.Count == 0, 'empty');\n"
                                    L"var a = fx.Add(INVERT), b = fx.Add(PARAMS);\n"
                                    L"check(fx.FindIndex(a) == 0 && fx.FindIndex(b) == 1, 'appended');\n"
                                    L"var p = fx.Parameters(a), mix = p.FindParameter('mix');\n"
                                    L"p.SetValue(mix, 0.75);\n"
                                    // The event moves on the timeline: the objects still reach it.
                                    L"Tavro.Event.SetStartAndLength(video, event, 2 * 10000000, 4 * 10000000);\n"
                                    L"check(Tavro.Event.Start(video, event) == 2 * 10000000, 'moved');\n"
                                    L"check(fx.PlugIn(a) == INVERT && p.Value(mix) == 0.75, 'after the move');\n"
                                    L"check(fx.EffectId(0) == a, 'the id');\n"
                                    // Moved within its chain by one put in front: still reached by its id.
                                    L"var c = fx.Add(PARAMS, 0);\n"
                                    L"check(fx.FindIndex(a) == 1 && fx.FindIndex(c) == 0, 'moved along');\n"
                                    L"check(fx.PlugIn(a) == INVERT && p.Value(mix) == 0.75, 'after its move');\n"
                                    L"p.SetValue(mix, 0.5); check(p.Value(mix) == 0.5, 'changed where it is');\n"
                                    L"fx.Remove(c); check(fx.FindIndex(a) == 0 && p.Value(mix) == 0.5, 'back at 0');\n"
                                    L"p.SetValue(mix, 0.75);\n"));
  CVideoEffectChain* chain = EventChain();
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->Count(), 2);
  CPlumePlugInParameter* mix = chain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  EXPECT_DOUBLE_EQ(mix->double_value[0], 0.75);
  const int32_t first = chain->GetAt(0)->chainId;

  // Removed: every call on it fails, the other effect is untouched.
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var fx = Tavro.Event.Effects(video, event), a = fx.EffectId(0), p = fx.Parameters(a);\n"
      L"fx.Remove(a);\n"
      L"check(fx.Count == 1 && fx.FindIndex(a) == -1, 'removed');\n"
      L"var E_FAIL = 0x80004005;\n"
      L"fails(function () { fx.PlugIn(a); }, E_FAIL, 'plug-in');\n"
      L"fails(function () { fx.Bypassed(a); }, E_FAIL, 'bypass');\n"
      L"fails(function () { fx.Bypassed(a) = true; }, E_FAIL, 'set bypass');\n"
      L"fails(function () { fx.KeyframeCount(a); }, E_FAIL, 'keyframes');\n"
      L"fails(function () { fx.AddKeyframe(a, 0); }, E_FAIL, 'add keyframe');\n"
      L"fails(function () { fx.Remove(a); }, E_FAIL, 'remove again');\n"
      L"var q = fx.Parameters(a);\n"
      L"fails(function () { q.ParameterCount; }, E_FAIL, 'parameters of an effect that went');\n"
      L"fails(function () { fx.Parameters(424242).Label; }, E_FAIL, 'parameters of no effect');\n"
      L"fails(function () { p.ParameterCount; }, E_FAIL, 'parameter count');\n"
      L"fails(function () { p.SetValue(0, 0.5); }, E_FAIL, 'set value');\n"));
  ASSERT_EQ(EventChain()->Count(), 1);
  EXPECT_NE(EventChain()->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mode"), nullptr);

  // Undo brings it back under its id, with its value.
  Undo();
  ASSERT_NE(EventChain(), nullptr);
  ASSERT_EQ(EventChain()->Count(), 2);
  EXPECT_EQ(EventChain()->GetAt(0)->chainId, first);
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event), a = " + std::to_wstring(first) +
                                    L", p = fx.Parameters(a);\n"
                                    L"check(fx.PlugIn(a) == INVERT, 'back');\n"
                                    L"check(p.Value(p.FindParameter('mix')) == 0.75, 'its value');\n"
                                    L"fx.Bypassed(a) = true;\n"));
  EXPECT_TRUE(EventChain()->GetAt(0)->IsBypassed());
}

// An effect put in front of an older one has the larger id; the chain read
// back by an undo names each effect by the id it had, not by its place.
TEST_F(ScriptEffectsTest, AnUndoGivesEveryEventEffectTheIdItHadWhateverItsPlace) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event), a = fx.Add(INVERT), c = fx.Add(PARAMS, 0);\n"
                                    L"check(c > a && fx.FindIndex(c) == 0, 'the newer in front');\n"));
  const int32_t older = EventChain()->GetAt(1)->chainId, newer = EventChain()->GetAt(0)->chainId;
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event); fx.Remove(" + std::to_wstring(older) +
                                    L"); check(fx.Count == 1, 'removed');\n"));
  Undo();
  ASSERT_EQ(EventChain()->Count(), 2);
  EXPECT_EQ(EventChain()->GetAt(0)->chainId, newer);
  EXPECT_EQ(EventChain()->GetAt(1)->chainId, older);
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event);\n"
                                    L"check(fx.PlugIn(" + std::to_wstring(older) + L") == INVERT && fx.PlugIn(" +
                                    std::to_wstring(newer) + L") == PARAMS, 'each by its id');\n"
                                    L"var d = fx.Add(INVERT); check(d > " + std::to_wstring(newer) + L", 'a new id');\n"));
}

TEST_F(ScriptEffectsTest, ChainsOfAnOwnerThatWentAreEmptyRefuseEditsAndComeBackWithUndo) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Track.Effects(video);\n"
                                    L"check(fx.Add(INVERT) > 0 && fx.Count == 1, 'a track chain made on first use');\n"
                                    L"var out = Tavro.Project.OutputEffects;\n"
                                    L"var o = out.Add(PARAMS);\n"
                                    L"check(out.Count == 1 && out.PlugIn(o) == PARAMS, 'the output');\n"
                                    L"fails(function () { fx.Add('{Plume:net.tavro.test.none}'); }, 0x80070057, "
                                    L"'an unknown plug-in');\n"
                                    L"fails(function () { Tavro.Event.Effects(audio, event); }, 0x80004005, "
                                    L"'an event of no track');\n"));
  ASSERT_NE(videoTrack->video.fxChain, nullptr);
  EXPECT_EQ(videoTrack->video.fxChain->Count(), 1);
  // Outside an undo step (and edits outside undo not allowed) nothing changes.
  ScriptEdits_AllowOutsideUndo(false);
  ASSERT_EQ(Run(L"Tavro.EndUndo(); var fx = Tavro.Track.Effects(" + std::to_wstring(videoTrack->id) +
                L"); try { fx.Add('{Plume:net.tavro.test.invert}'); throw new Error('added'); }"
                L" catch (e) { if ((e.number >>> 0) != 0x8000FFFF) throw e; }"),
            S_OK)
      << Narrow(Details());
  EXPECT_EQ(videoTrack->video.fxChain->Count(), 1);
  // The event is deleted: its chain object counts nothing and refuses every
  // edit; undo brings the event back and the object reaches its effect again.
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event), a = fx.Add(INVERT);\n"));
  const int32_t added = EventChain()->GetAt(0)->chainId;
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event), a = fx.EffectId(0);\n"
                                    L"Tavro.Track.DeleteEvent(video, event);\n"
                                    L"check(fx.Count == 0 && fx.FindIndex(a) == -1, 'nothing counted');\n"
                                    L"fails(function () { fx.EffectId(0); }, 0x80004005, 'an id');\n"
                                    L"fails(function () { fx.Add(INVERT); }, 0x80004005, 'an add');\n"
                                    L"fails(function () { fx.Remove(a); }, 0x80004005, 'a removal');\n"));
  // Undo brings the event back as a new object of the same identity.
  const int64_t identity = event->identity;
  event = nullptr;
  Undo();
  event = Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
  ASSERT_NE(event, nullptr) << "undo brought the event back";
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event);\n"
                                    L"check(fx.Count == 1 && fx.PlugIn(" + std::to_wstring(added) + L") == INVERT, 'back');\n"));
}

// The filter's frames follow the keyframes a script set: the invert
// filter on the event, its mix keyed at three times, cooked as the event
// layer runs it at each keyframe's time, gives the source inverted by that
// key's mix, byte for byte; between two keys held, the earlier key's mix.
TEST_F(ScriptEffectsTest, TheInvertFiltersFramesAtItsKeyframesAreTheFilterComputedHere) {
  struct Key {
    int64_t time;
    double mix;
  };
  const Key keys[] = {{0, 0.2}, {kSecond, 0.6}, {3 * kSecond, 1.0}};
  std::wstring script = L"var fx = Tavro.Event.Effects(video, event), p = fx.Parameters(fx.Add(INVERT));\n"
                        L"var mix = p.FindParameter('mix');\n";
  for (const Key& key : keys)
    script += L"p.SetValueAt(mix, " + std::to_wstring(key.time) + L", " + std::to_wstring(key.mix) + L");\n";
  script += L"check(p.KeyframeCount(mix) == 3, 'three keys');\n"
            L"p.Interpolation(mix, p.KeyframeId(mix, 1)) = 6;\n";
  ASSERT_NO_FATAL_FAILURE(RunScript(script));
  CVideoEffectChain* chain = EventChain();
  ASSERT_NE(chain, nullptr);
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  auto frame = [&](int64_t time) {
    return InvertRenderChain(chain, rate, event->start + time, event->start, event->length, time);
  };
  for (const Key& key : keys) EXPECT_TRUE(frame(key.time) == InvertExpected(key.mix)) << "at " << key.time;
  EXPECT_TRUE(frame(2 * kSecond) == InvertExpected(0.6)) << "held from the second key";
  EXPECT_FALSE(frame(kSecond / 2) == InvertExpected(0.2)) << "moving towards the second key";
}

// An effect's keyframe is the keys of all its parameters at one time: moved
// by the effect object, the mix's and the size's keys go together; its curve
// set there is every parameter key's interpolation there (the keys at other
// times keep theirs); a time with no keyframe, a negative time and codes
// outside the curves are refused; one undo takes the run back.
TEST_F(ScriptEffectsTest, AnEffectsKeyframeMovesWithItsParametersKeysAndTakesACurve) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event), a = fx.Add(PARAMS), p = fx.Parameters(a);\n"
                                    L"var mix = p.FindParameter('mix'), size = p.FindParameter('size'), S = 10000000;\n"
                                    L"p.SetValueAt(mix, 0, 0.1); p.SetValueAt(mix, S, 0.5); p.SetValueAt(size, S, 40, 50);\n"
                                    L"check(fx.KeyframeCount(a) == 2, 'two keyframes: ' + fx.KeyframeCount(a));\n"));
  CVideoPluginInstance* effect = EventChain()->GetAt(0);
  const int64_t second = effect->GetKeyframeTime(1);
  const int curve = effect->GetKeyframeCurve(1);
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var fx = Tavro.Event.Effects(video, event), a = fx.EffectId(0), p = fx.Parameters(a), S = 10000000;\n"
      L"var mix = p.FindParameter('mix'), size = p.FindParameter('size');\n"
      L"var from = fx.KeyframeTime(a, 1);\n"
      L"check(fx.MoveKeyframe(a, from, 2 * S) == 1, 'the second moved');\n"
      L"var t = fx.KeyframeTime(a, 1); check(t <= 2 * S && t >= 2 * S - 1, 'its time ' + t);\n"
      L"check(fx.KeyframeCount(a) == 2 && p.KeyframeCount(mix) == 2 && p.ValueAt(mix, t) == 0.5, 'the mix key went');\n"
      L"var last = p.KeyframeId(size, p.KeyframeCount(size) - 1);\n"
      L"var mk = p.KeyframeTime(mix, p.KeyframeId(mix, 1)), sk = p.KeyframeTime(size, last);\n"
      L"check(mk == t && sk == t && p.ValueAt(size, t, 0) == 40, 'the size key went with it: ' + mk + ' ' + sk);\n"
      L"fx.KeyframeCurve(a, t) = 3;\n"
      L"check(fx.KeyframeCurve(a, t) == 3, 'the curve');\n"
      L"check(p.Interpolation(mix, p.KeyframeId(mix, 1)) == 3 && p.Interpolation(size, last) == 3, "
      L"'every key there');\n"
      L"check(p.Interpolation(mix, p.KeyframeId(mix, 0)) != 3, 'not the first');\n"
      L"var E_FAIL = 0x80004005, E_INVALIDARG = 0x80070057;\n"
      L"fails(function () { fx.MoveKeyframe(a, 3 * S, 0); }, E_FAIL, 'no keyframe there');\n"
      L"fails(function () { fx.MoveKeyframe(a, from, -1); }, E_INVALIDARG, 'a negative time');\n"
      L"fails(function () { fx.KeyframeCurve(a, 3 * S); }, E_FAIL, 'no keyframe to read');\n"
      L"fails(function () { fx.KeyframeCurve(a, t) = 8; }, E_INVALIDARG, 'no such curve');\n"
      L"check(fx.KeyframeCurve(a, t) == 3, 'kept');\n"));
  Undo();
  effect = EventChain()->GetAt(0);
  ASSERT_EQ(effect->GetKeyframeCount(), 2);
  EXPECT_EQ(effect->GetKeyframeTime(0), 0);
  EXPECT_EQ(effect->GetKeyframeTime(1), second);
  EXPECT_EQ(effect->GetKeyframeCurve(1), curve);
  const CPlumePlugInParameter* mix = effect->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_TRUE(mix && mix->curve && mix->curve->KeyCount() == 2);
  EXPECT_DOUBLE_EQ(mix->curve->KeyAt(1)->values[0], 0.5);
}

// An effect's own keyframes and presets: a keyframe added at a time keys
// every parameter that animates with its value there, found again at its
// time and deleted; the last one stays (false). A preset the user saved in
// the effect's folder is listed after the default and applied by name, the
// default one giving the defaults back; an empty or unknown name is refused.
TEST_F(ScriptEffectsTest, AnEffectsKeyframesAndPresetsAsAScriptReachesThem) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event), a = fx.Add(PARAMS), p = fx.Parameters(a);\n"
                                    L"p.SetValue(p.FindParameter('mix'), 0.9);\n"));
  // Saved as the effect window saves a preset, into a folder of the test's own.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-script-presets-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  CVideoPluginInstance* effect = EventChain()->GetAt(0);
  effect->GetPlumePlugIn()->PresetList()->SetFolders((folder + L"none\\").c_str(), folder.c_str());
  ASSERT_EQ(effect->SavePreset(L"Bright"), S_OK);
  struct RemoveFolder {
    std::wstring folder;
    ~RemoveFolder() {
      DeleteFileW((folder + L"Bright.xml").c_str());
      RemoveDirectoryW(folder.c_str());
    }
  } removeFolder{folder};

  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var fx = Tavro.Event.Effects(video, event), a = fx.EffectId(0), p = fx.Parameters(a), S = 10000000;\n"
      L"var mix = p.FindParameter('mix'), E_FAIL = 0x80004005, E_INVALIDARG = 0x80070057;\n"
      L"check(fx.PresetCount(a) == 2 && fx.PresetName(a, 0) == '(Default)' && fx.PresetName(a, 1) == 'Bright', "
      L"'the presets');\n"
      L"fails(function () { fx.PresetName(a, 2); }, E_INVALIDARG, 'past the presets');\n"
      L"fx.ApplyPreset(a, '(Default)'); check(p.Value(mix) == 0.25, 'the default: ' + p.Value(mix));\n"
      L"fx.ApplyPreset(a, 'bright'); check(p.Value(mix) == 0.9, 'the saved one: ' + p.Value(mix));\n"
      L"fails(function () { fx.ApplyPreset(a, ''); }, E_FAIL, 'no name');\n"
      L"fails(function () { fx.ApplyPreset(a, 'none'); }, E_FAIL, 'no such preset');\n"
      L"check(fx.KeyframeCount(a) == 1, 'one keyframe');\n"
      L"var k = fx.AddKeyframe(a, S);\n"
      L"check(k == 1 && fx.KeyframeCount(a) == 2, 'added: ' + k);\n"
      L"var t = fx.KeyframeTime(a, 1); check(fx.FindKeyframe(a, t) == 1 && fx.FindKeyframe(a, t + 1) == -1, 'found');\n"
      L"check(p.Animated(mix) && p.KeyframeCount(mix) == 1 && p.ValueAt(mix, t) == 0.9, 'the mix keyed there');\n"
      L"check(p.Animated(p.FindParameter('size')), 'the size keyed too');\n"
      L"check(fx.DeleteKeyframe(a, t) === true && fx.KeyframeCount(a) == 1, 'deleted');\n"
      L"check(fx.DeleteKeyframe(a, 0) === false && fx.KeyframeCount(a) == 1, 'the last stays');\n"
      L"fails(function () { fx.AddKeyframe(a, -1); }, E_INVALIDARG, 'a negative time');\n"));
  // One undo takes the run back: the mix static again at the value it had.
  Undo();
  const CPlumePlugInParameter* mix = EventChain()->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->curve, nullptr);
  EXPECT_DOUBLE_EQ(mix->double_value[0], 0.9);
}

// The renderer object over the file-I/O manager's own classes: each class
// it lists is the manager's, template 0 of a class is the one of the
// project's settings, the others the class's own, and one past the last
// holds nothing.
TEST_F(ScriptEffectsTest, TheRendererListsTheManagersClassesAndTemplateZeroIsTheProjects) {
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  QzFileIOMgr_SetInstance(manager);
  manager->Release();
  ASSERT_EQ(QzFileIOMgr_GetInstance(&manager), S_OK);
  struct ClearManager {
    ~ClearManager() { QzFileIOMgr_SetInstance(nullptr); }
  } clearManager;
  int32_t classes = 0;
  manager->GetRenderFileClassCount(&classes);
  IQzRenderFileClass* wave = nullptr;
  ASSERT_EQ(manager->FindRenderFileClass(L".wav", &wave), S_OK);
  wchar_t waveName[260] = {};
  wave->GetName(waveName, 260);
  int32_t waveTemplates = 0;
  wave->GetTemplateCount(&waveTemplates);
  QZTEMPLATE* second = nullptr;
  ASSERT_EQ(wave->GetTemplate(2, &second), S_OK);
  const std::wstring secondName = second->name;
  QzFio_FreeTemplate(second);
  wave->Release();
  manager->Release();
  WAVEFORMATEX mix{}, file{};
  ASSERT_TRUE(SUCCEEDED(Project_GetAudioFormats(project, &mix, &file)));
  ASSERT_GT(classes, 1);
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var R = Tavro.Renderer, c = R.Find('.wav');\n"
      L"check(R.Count == " + std::to_wstring(classes) + L", 'the classes');\n"
      L"check(c >= 0 && R.Name(c) == '" + std::wstring(waveName) + L"', 'the wave class: ' + R.Name(c));\n"
      L"check(R.Find('.none') == -1, 'no class');\n"
      L"check(R.Extensions(c).indexOf('.wav') == 0, 'its extension');\n"
      L"check(R.TemplateCount(c) == " + std::to_wstring(waveTemplates) + L", 'its templates');\n"
      L"var t0 = R.Template(c, 0);\n"
      L"check(t0.SampleRate == " + std::to_wstring(file.nSamplesPerSec) + L" && t0.Channels == " +
      std::to_wstring(file.nChannels) + L", 'the project: ' + t0.SampleRate + ' ' + t0.Channels);\n"
      L"check(t0.VideoStreams == 0 && t0.AudioStreams == 1 && t0.ClassId == R.ClassId(c), 'audio only');\n"
      L"check(t0.Extension == '.wav', 'the extension ' + t0.Extension);\n"
      L"check(R.Template(c, 2).Name == '" + secondName + L"', 'the class template');\n"
      L"var past = R.Template(c, R.TemplateCount(c));\n"
      L"fails(function () { past.Name; }, 0x8000FFFF, 'no template');\n"
      L"fails(function () { past.Render('C:\\\\x.wav'); }, 0x8000FFFF, 'no template to render');\n"
      L"fails(function () { R.Name(" + std::to_wstring(classes) + L"); }, 0x80070057, 'no such class');\n"
      L"fails(function () { R.Template(c, -1); }, 0x80070057, 'a negative template');\n"
      L"fails(function () { t0.Render(''); }, 0x80070057, 'no path');\n"));
}

// A render's options object: its StretchToFrame reaches the program's
// render as the script wrote it, left out (or no object, null) it is off;
// a value that is no truth value, or an options argument that is no
// object, is refused before anything renders.
TEST_F(ScriptEffectsTest, ARendersOptionsObjectChoosesTheStretchAndBadOptionsAreRefused) {
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  QzFileIOMgr_SetInstance(manager);
  manager->Release();
  struct ClearManager {
    ~ClearManager() { QzFileIOMgr_SetInstance(nullptr); }
  } clearManager;
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var t = Tavro.Renderer.Template(Tavro.Renderer.Find('.avi'), 0), E_NOTIMPL = 0x80004001;\n"
      L"fails(function () { t.Render('C:\\\\on.avi', 0, 0, { StretchToFrame: true }); }, E_NOTIMPL, 'on');\n"
      L"fails(function () { t.Render('C:\\\\off.avi', 0, 0, { StretchToFrame: false }); }, E_NOTIMPL, 'off');\n"
      L"fails(function () { t.Render('C:\\\\one.avi', 0, 0, { StretchToFrame: 1 }); }, E_NOTIMPL, 'a number');\n"
      L"fails(function () { t.Render('C:\\\\unnamed.avi', 0, 0, { Other: true }); }, E_NOTIMPL, 'not named');\n"
      L"fails(function () { t.Render('C:\\\\null.avi', 0, 0, null); }, E_NOTIMPL, 'null');\n"
      L"fails(function () { t.Render('C:\\\\none.avi'); }, E_NOTIMPL, 'no options');\n"
      L"fails(function () { t.Render('C:\\\\text.avi', 0, 0, { StretchToFrame: 'no' }); }, 0x80020005, 'a text');\n"
      L"fails(function () { t.Render('C:\\\\plain.avi', 0, 0, true); }, 0x80020005, 'no object');\n"));
  const struct {
    const wchar_t* path;
    bool stretch;
  } kAsked[] = {{L"C:\\on.avi", true},       {L"C:\\off.avi", false},  {L"C:\\one.avi", true},
                {L"C:\\unnamed.avi", false}, {L"C:\\null.avi", false}, {L"C:\\none.avi", false}};
  ASSERT_EQ(program_.renders.size(), std::size(kAsked));
  for (size_t i = 0; i < std::size(kAsked); ++i) {
    EXPECT_EQ(program_.renders[i].path, kAsked[i].path);
    EXPECT_EQ(program_.renders[i].options.stretchToFrame, kAsked[i].stretch) << scripttest::Narrow(kAsked[i].path);
  }
}

// A render's other choices reach the program as the options object names
// them (Wait on unless named), and its answer becomes the script's status:
// complete, started when not waited for, cancelled by the user (no error);
// nothing to render is a failed status, any other failure the script's error.
TEST_F(ScriptEffectsTest, ARendersChoicesReachTheProgramAndItsAnswerIsTheScriptsStatus) {
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  QzFileIOMgr_SetInstance(manager);
  manager->Release();
  struct ClearManager {
    ~ClearManager() { QzFileIOMgr_SetInstance(nullptr); }
  } clearManager;
  struct {
    const wchar_t* options;
    HRESULT answer;
    const wchar_t* outcome;  // the status, or the error the script catches
    bool loop, embed, wait;
  } const kCases[] = {
      {L"{}", S_OK, L"4", false, false, true},
      {L"{ Wait: false }", S_OK, L"2", false, false, false},
      {L"{ LoopRegionOnly: true, EmbedProjectPath: 1 }", S_OK, L"4", true, true, true},
      {L"{ Wait: true, LoopRegionOnly: false }", QZ_E_CANCELLED, L"5", false, false, true},
      {L"null", QZ_S_NOTRUN, L"6", false, false, true},
      {L"{ EmbedProjectPath: true }", E_ACCESSDENIED, L"error 80070005", false, true, true},
  };
  for (const auto& c : kCases) {
    program_.renders.clear();
    program_.renderResult = c.answer;
    ASSERT_NO_FATAL_FAILURE(RunScript(
        L"var t = Tavro.Renderer.Template(Tavro.Renderer.Find('.avi'), 0), seen;\n"
        L"try { seen = '' + t.Render('C:\\\\out.avi', 0, 0, " + std::wstring(c.options) + L"); }\n"
        L"catch (e) { seen = 'error ' + (e.number >>> 0).toString(16); }\n"
        L"check(seen == '" + std::wstring(c.outcome) + L"', 'the outcome: ' + seen);\n"));
    ASSERT_EQ(program_.renders.size(), 1u) << Narrow(c.options);
    const ScriptRenderOptions& asked = program_.renders[0].options;
    EXPECT_EQ(asked.loopRegionOnly, c.loop) << Narrow(c.options);
    EXPECT_EQ(asked.embedProjectPath, c.embed) << Narrow(c.options);
    EXPECT_EQ(asked.wait, c.wait) << Narrow(c.options);
  }
}

// The path a render writes is checked before anything renders: empty, too
// long for a path, a folder, the project's own file or a media file the
// project plays (however either path is spelt) are refused with E_INVALIDARG (the file is not touched); a
// relative path is made whole, and a negative length renders the whole
// project while a negative start is refused.
TEST_F(ScriptEffectsTest, ARenderRefusesAPathItMayNotWriteAndMakesARelativeOneWhole) {
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  QzFileIOMgr_SetInstance(manager);
  manager->Release();
  struct ClearManager {
    ~ClearManager() { QzFileIOMgr_SetInstance(nullptr); }
  } clearManager;
  program_.renderResult = S_OK;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring own = std::wstring(temp) + L"render path own.tav";
  lstrcpynW(project->path, own.c_str(), MAX_PATH);
  project->untitled = FALSE;
  std::wstring escapedTemp;
  for (const wchar_t* c = temp; *c; ++c) escapedTemp += *c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, *c);
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var t = Tavro.Renderer.Template(Tavro.Renderer.Find('.avi'), 0), BAD = 0x80070057, tmp = '" + escapedTemp + L"';\n"
      L"Tavro.Media.Add('C:\\\\nowhere\\\\played.avi');\n"
      L"var long = 'C:\\\\'; while (long.length < 256) long += 'a'; long += '.avi';\n"
      L"fails(function () { t.Render(''); }, BAD, 'no path');\n"
      L"fails(function () { t.Render(long); }, BAD, 'a path of 260 characters');\n"
      L"fails(function () { t.Render(tmp); }, BAD, 'a folder');\n"
      L"fails(function () { t.Render(tmp + 'render path own.tav'); }, BAD, 'the project itself');\n"
      L"fails(function () { t.Render('C:\\\\NOWHERE\\\\Played.avi'); }, BAD, 'a media file of the project');\n"
      L"Tavro.Media.Add('C:\\\\nowhere\\\\\\\\twice.avi');\n"
      L"fails(function () { t.Render('C:\\\\nowhere\\\\twice.avi'); }, BAD, 'a media file kept with a doubled separator');\n"
      L"fails(function () { t.Render('C:\\\\nowhere\\\\..\\\\nowhere\\\\played.avi'); }, BAD, 'a media file by a longer way');\n"
      L"fails(function () { t.Render('C:\\\\x.avi', -1, 0); }, BAD, 'a negative start');\n"
      L"check(t.Render('C:\\\\whole.avi', 10, -5) == 4, 'a negative length');\n"
      L"check(t.Render('relative.avi') == 4, 'a relative path');\n"
      L"check(t.Render(long.substring(0, 255) + '.avi') == 4, 'a path of 259 characters');\n"));
  project->untitled = TRUE;
  ASSERT_EQ(program_.renders.size(), 3u);
  EXPECT_EQ(program_.renders[0].path, L"C:\\whole.avi");
  EXPECT_EQ(program_.renders[0].start, 10);
  EXPECT_EQ(program_.renders[0].length, 0) << "the whole project";
  EXPECT_EQ(program_.renders[1].path, std::wstring(current) + (current[wcslen(current) - 1] == L'\\' ? L"" : L"\\") +
                                          L"relative.avi");
  EXPECT_EQ(program_.renders[2].path.size(), size_t(MAX_PATH - 1));
}

// A class template kept as a file reads back as the same template; one
// saved as the user's under a new name joins its class's templates (a
// built-in template's name is refused); a file that is no template is
// refused with the reason.
TEST_F(ScriptEffectsTest, ATemplateKeptAsAFileReadsBackTheSameAndOneSavedAsTheUsersJoinsItsClass) {
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  QzFileIOMgr_SetInstance(manager);
  manager->Release();
  struct Clear {
    GUID classId{};
    ~Clear() {
      QzFio_DeleteCustomTemplate(nullptr, classId, L"Kept by a script");
      QzFileIOMgr_SetInstance(nullptr);
    }
  } clear;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring kept = std::wstring(temp) + L"tavro-kept-template.bin", junk = std::wstring(temp) + L"tavro-junk.bin";
  DeleteFileW(kept.c_str());
  ASSERT_EQ(ScriptFile_WriteBytes(junk.c_str(), "not a template", 14), S_OK);
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var R = Tavro.Renderer, c = R.Find('.wav'), t = R.Template(c, 2), n = R.TemplateCount(c);\n"
      L"t.SaveToFile('" + Escaped(kept) + L"');\n"
      L"var u = R.TemplateFromFile('" + Escaped(kept) + L"');\n"
      L"check(u.Name == t.Name && u.SampleRate == t.SampleRate && u.Channels == t.Channels && u.ClassId == t.ClassId,\n"
      L"  'read back: ' + u.Name);\n"
      L"u.SaveAsCustom('Kept by a script', 'for the tests');\n"
      L"check(R.TemplateCount(c) == n + 1, 'one more template: ' + R.TemplateCount(c));\n"
      L"var mine = R.Template(c, n);\n"
      L"check(mine.Name == 'Kept by a script' && mine.Description == 'for the tests', 'the user\\'s: ' + mine.Name);\n"
      L"check(mine.SampleRate == t.SampleRate && mine.BitsPerSample == t.BitsPerSample, 'its settings');\n"
      L"u.SaveAsCustom('Kept by a script');\n"
      L"check(R.TemplateCount(c) == n + 1, 'the same name replaced');\n"
      L"fails(function () { u.SaveAsCustom(t.Name); }, 0x80070057, 'a built-in name');\n"
      L"fails(function () { u.SaveAsCustom(''); }, 0x80070057, 'no name');\n"
      L"fails(function () { R.TemplateFromFile('" + Escaped(junk) + L"'); }, 0x80070057, 'not a template');\n"
      L"fails(function () { R.TemplateFromFile('" + Escaped(kept) + L".none'); }, 0x80070002, 'no file');\n"));
  IQzRenderFileClass* wave = nullptr;
  ASSERT_EQ(manager->FindRenderFileClass(L".wav", &wave), S_OK);
  wave->GetClassId(&clear.classId);
  wave->Release();
  DeleteFileW(kept.c_str());
  DeleteFileW(junk.c_str());
}

// Seeded damage to a template's record: the reader takes it only as a
// template that passes the store's check, else refuses it with the
// damaged-template code; never anything else. A failure names its seed.
TEST(ScriptTemplateFileTest, SeededDamageIsTakenOnlyAsATemplateThatHoldsTogether) {
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  IQzRenderFileClass* wave = nullptr;
  ASSERT_EQ(manager->FindRenderFileClass(L".wav", &wave), S_OK);
  QZTEMPLATE* good = nullptr;
  ASSERT_EQ(wave->GetTemplate(1, &good), S_OK);
  wave->Release();
  manager->Release();
  std::vector<uint8_t> record(sizeof(QZTEMPLATE));
  std::memcpy(record.data(), good, sizeof(QZTEMPLATE));
  QzFio_FreeTemplate(good);
  QZTEMPLATE* read = nullptr;
  ASSERT_EQ(ScriptTemplate_FromBytes(record.data(), record.size(), &read), S_OK);
  QzFio_FreeTemplate(read);
  EXPECT_EQ(ScriptTemplate_FromBytes(record.data(), record.size() - 1, &read), E_INVALIDARG);
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> damaged = record;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    read = nullptr;
    const HRESULT hr = ScriptTemplate_FromBytes(damaged.data(), damaged.size(), &read);
    if (hr == S_OK) {
      ASSERT_NE(read, nullptr) << "seed " << seed;
      EXPECT_EQ(QzFio_CheckTemplate(read, sizeof(QZTEMPLATE)), S_OK) << "seed " << seed;
      EXPECT_EQ(std::memcmp(read, damaged.data(), sizeof(QZTEMPLATE)), 0) << "seed " << seed;
    } else {
      EXPECT_EQ(hr, QZ_E_TEMPLATEDAMAGED) << "seed " << seed;
      EXPECT_EQ(read, nullptr) << "seed " << seed;
    }
    QzFio_FreeTemplate(read);
  }
}

// Seeded runs of keyframe edits on the invert filter's mix (values at
// frames, deletions and moves by place), each run one script, against a
// plain map of frame to value kept here; a failure names its seed.
TEST_F(ScriptEffectsTest, SeededKeyframeEditsLeaveTheCurveAPlainMapPredicts) {
  const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  auto time = [&](int frame) { return std::to_wstring(static_cast<long long>(std::llround(frame * 1e7 / rate))); };
  for (const unsigned seed : {11u, 23u, 37u, 41u, 59u}) {
    std::mt19937 random(seed);
    std::map<int, double> expected;
    std::wstring script = L"var fx = Tavro.Event.Effects(video, event);\n"
                          L"while (fx.Count) fx.Remove(fx.EffectId(0));\n"
                          L"var p = fx.Parameters(fx.Add(INVERT)), mix = p.FindParameter('mix');\n";
    for (int step = 0; step < 24; ++step) {
      const int kind = expected.size() < 2 ? 0 : static_cast<int>(random() % 3);
      if (kind == 0) {
        const int frame = static_cast<int>(random() % 60);
        const double value = static_cast<double>(random() % 1000) / 1000.0;
        expected[frame] = value;
        script += L"p.SetValueAt(mix, " + time(frame) + L", " + std::to_wstring(value) + L");\n";
        continue;
      }
      const int place = static_cast<int>(random() % expected.size());
      auto at = std::next(expected.begin(), place);
      if (kind == 1) {
        script += L"p.DeleteKeyframe(mix, p.KeyframeId(mix, " + std::to_wstring(place) + L"));\n";
        if (place > 0) expected.erase(at);  // the first keyframe stays
        continue;
      }
      const int frame = static_cast<int>(random() % 60);
      if (expected.count(frame)) continue;  // not onto another keyframe
      script += L"p.MoveKeyframe(mix, p.KeyframeId(mix, " + std::to_wstring(place) + L"), " + time(frame) + L");\n";
      const double value = at->second;
      expected.erase(at);
      expected[frame] = value;
    }
    ASSERT_NO_FATAL_FAILURE(RunScript(script)) << "seed " << seed;
    const CPlumePlugInParameter* mix = EventChain()->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix");
    ASSERT_NE(mix->curve, nullptr) << "seed " << seed;
    ASSERT_EQ(mix->curve->KeyCount(), static_cast<int>(expected.size())) << "seed " << seed;
    int i = 0;
    for (const auto& [frame, value] : expected) {
      EXPECT_NEAR(mix->curve->GetKeyTime(i), frame, 1e-3) << "seed " << seed << " key " << i;
      EXPECT_NEAR(mix->curve->KeyAt(i)->values[0], value, 1e-6) << "seed " << seed << " key " << i;
      ++i;
    }
  }
}

// A project with buses on a mixer engine of its own: a bus's chain has no
// limit of its own, and its envelopes move with an insertion as a track's do.
class ScriptBusEffectsTest : public ScriptEffectsTest {
 protected:
  void SetUp() override {
    ScriptEffectsTest::SetUp();
    ASSERT_EQ(QzMixerEngine::Create(&engine_, 4, 2), S_OK);
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ASSERT_EQ(HostMixer_Create(engine_, FALSE), S_OK);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    ASSERT_EQ(Project_AddBus(project, kMixerBus, nullptr, FALSE), S_OK);
    ASSERT_EQ(Project_GetBusCount(project), 1);
  }
  void TearDown() override {
    if (project) Project_ReleaseChannelLists(project, 0, TRUE);
    ScriptEffectsTest::TearDown();
    HostMixer_Shutdown();
    if (engine_) engine_->Release();
    ModelServices_SetHostMixer(nullptr);
  }

 private:
  QzMixerEngine* engine_ = nullptr;
};

TEST_F(ScriptBusEffectsTest, ABusChainTakesA33rdPlugIn) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Project.BusEffects(0);\n"
                                    L"for (var i = 0; i < 33; ++i) fx.Add('" + Text(kEcho) + L"');\n"
                                    L"check(fx.Add('" + Text(kGain) + L"', 0) == 0 && fx.Count == 34, 'taken');\n"
                                    L"check(fx.PlugIn(0) == '" + Text(kGain) + L"', 'in front');\n"
                                    L"var b = Tavro.Project.BusEffects(1);\n"
                                    L"check(b.Count == 0, 'no bus B to count');\n"
                                    L"fails(function () { b.Add('" + Text(kEcho) + L"'); }, 0x80004005, 'no bus B');\n"
                                    // The video bus (-2) is the video output, with or without audio buses.
                                    L"var v = Tavro.Project.BusEffects(-2), o = v.Add(PARAMS);\n"
                                    L"check(Tavro.Project.OutputEffects.Count == 1 && Tavro.Project.OutputEffects.PlugIn(o) == PARAMS, "
                                    L"'the video bus');\n"
                                    L"fails(function () { Tavro.Project.BusEffects(-3).Add('" + Text(kEcho) + L"'); }, 0x80004005, "
                                    L"'no bus -3');\n"));
  CQzAudioGraph* graph = Bus_GetFxChain(Project_GetBus(project, 0));
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->Count(), 34);
  EXPECT_EQ(VideoEffectChain_Count(project->videoOutputFx), 1);
  // One undo takes the whole run back.
  Undo();
  graph = Bus_GetFxChain(Project_GetBus(project, 0));
  EXPECT_EQ(graph ? graph->Count() : 0, 0);
}

// The project object's buses: counts by kind, the bus list's entries (the
// video bus first, the master next), a bus and an assignable-effect send
// (with a plug-in) added in one run that one undo takes back; a bus the
// script adds takes a track's output.
TEST_F(ScriptBusEffectsTest, AScriptAddsABusAndAnAssignableEffectSendThatOneUndoTakesBack) {
  const int32_t sends = Project_GetFxSendCount(project);
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var P = Tavro.Project, T = Tavro.Track;\n"
      L"check(P.BusCount(1) == 1 && P.BusCount(3) == 1, 'one bus: ' + P.BusCount(1));\n"
      L"var list = P.BusCount(4);\n"
      L"check(P.BusKindAt(0) == 3 && P.BusNumberAt(0) == -2, 'the video bus first');\n"
      L"check(P.BusNumberAt(1) == -1, 'the master next');\n"
      L"check(P.BusKindAt(2) == 1 && P.BusNumberAt(2) == 0, 'bus A');\n"
      L"fails(function () { P.BusKindAt(list); }, 0x80004005, 'past the list');\n"
      L"fails(function () { P.BusCount(9); }, 0x8000FFFF, 'no such kind');\n"
      L"fails(function () { P.AddBus(7); }, 0x80004001, 'no such kind to add');\n"
      L"var b = P.AddBus(1);\n"
      L"check(b == 1 && P.BusCount(1) == 2 && P.BusCount(4) == list + 1, 'bus B: ' + b);\n"
      L"Tavro.Bus.Name(b) = 'Drums';\n"
      L"check(Tavro.Bus.Label(b) == 'Drums' && Tavro.Bus.Label(0) == Tavro.Bus.Name(0), 'a bus is labelled by its name');\n"
      L"T.OutputBus(audio) = b;\n"
      L"check(T.OutputBus(audio) == 1, 'the track feeds bus B');\n"
      L"var f = P.AddBus(2, '" + Text(kEcho) + L"');\n"
      L"check(f == " + std::to_wstring(sends) + L" && P.BusCount(2) == " + std::to_wstring(sends + 1) + L", 'the send ' + f);\n"
      L"fails(function () { P.AddBus(2, 'not a class id'); }, 0x80070057, 'no plug-in class');\n"
      L""));
  ASSERT_EQ(Project_GetBusCount(project), 2);
  ASSERT_NE(Project_GetBus(project, 1), nullptr);
  ASSERT_EQ(Project_GetFxSendCount(project), sends + 1);
  CQzAudioGraph* graph = Bus_GetFxChain(Project_GetFxSendBus(project, sends));
  EXPECT_EQ(graph ? graph->Count() : 0, 1) << "the send's plug-in";
  Undo();
  EXPECT_EQ(Project_GetBusCount(project), 1);
  EXPECT_EQ(Project_GetFxSendCount(project), sends);

  QZTRACK* track = Project_FindTrackById(project, audioTrack->id);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->audio.outputSelection, 0) << "the master again";
}

// A bus a track feeds, removed by a script: the track goes to the master;
// the video bus and the master are not removed; one undo brings the bus and
// the track's output back.
TEST_F(ScriptBusEffectsTest, AScriptRemovesABusATrackFeedsAndOneUndoBringsBothBack) {
  audioTrack->audio.outputSelection = 1;  // bus A
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var P = Tavro.Project, T = Tavro.Track;\n"
      L"check(T.OutputBus(audio) == 0, 'bus A first');\n"
      L"fails(function () { P.RemoveBus(0); }, 0x80004005, 'the video bus');\n"
      L"fails(function () { P.RemoveBus(1); }, 0x80004005, 'the master');\n"
      L"P.RemoveBus(2);\n"
      L"check(P.BusCount(1) == 0 && T.OutputBus(audio) == -1, 'gone, the track on the master');\n"));
  EXPECT_EQ(Project_GetBusCount(project), 0);
  Undo();
  EXPECT_EQ(Project_GetBusCount(project), 1);
  QZTRACK* track = Project_FindTrackById(project, audioTrack->id);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->audio.outputSelection, 1) << "bus A again";
}

// A bus's multichannel render assignment: the script includes bus A in 5.1
// renders (channel count 6) at order 3 through its timeline row, reads it
// back, and one undo takes both back. Channel counts past the order table
// read 0 and store nothing; the video bus and a bus that is not there are
// refused with their codes.
TEST_F(ScriptBusEffectsTest, AScriptSetsABussMultichannelRenderAssignmentThatOneUndoTakesBack) {
  MixerChannel* bus = Project_GetBus(project, 0);
  ASSERT_NE(bus, nullptr);
  const ChannelComponentFindArgs find{project, bus, kContextBusTrack, FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  ASSERT_NE(row, nullptr) << "a bus gets its timeline row when added";
  ASSERT_EQ(row->renderChannelMask, 0u);
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var B = Tavro.Bus;\n"
      L"B.MultichannelEnabled(0, 6) = true;\n"
      L"B.MultichannelOrder(0, 6) = 3;\n"
      L"check(B.MultichannelEnabled(0, 6) && !B.MultichannelEnabled(0, 2), 'in 5.1 renders only');\n"
      L"check(B.MultichannelOrder(0, 6) == 3 && B.MultichannelOrder(0, 2) == 0, 'at order 3');\n"
      L"B.MultichannelOrder(0, 16) = 5;\n"
      L"check(B.MultichannelOrder(0, 16) == 0, 'no order past the table');\n"
      L"fails(function () { B.MultichannelEnabled(-2, 6); }, 0x80070057, 'the video bus read');\n"
      L"fails(function () { B.MultichannelOrder(-2, 6) = 1; }, 0x80004005, 'the video bus set');\n"
      L"fails(function () { B.MultichannelOrder(424242, 6) = 1; }, 0x80070057, 'no such bus');\n"
      L"fails(function () { B.MultichannelOrder(424242, 6); }, 0x80070057, 'no such bus read');\n"));
  row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsRenderChannelSet(6));
  EXPECT_EQ(row->GetRenderChannelOrder(6), 3);
  EXPECT_EQ(row->renderChannelMask, 1u << 6);
  Undo();
  row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->renderChannelMask, 0u);
  EXPECT_EQ(row->GetRenderChannelOrder(6), 0);
}

// A bus's pan type: the script plays bus A by the -6 dB balance law, which
// the mix reads and the pan's last word keeps for the saved record; types
// past film and the video bus are refused and change nothing; one undo
// brings the first type back.
TEST_F(ScriptBusEffectsTest, AScriptSetsABussPanTypeThatOneUndoTakesBack) {
  MixerChannel* bus = Project_GetBus(project, 0);
  ASSERT_NE(bus, nullptr);
  const int32_t before = bus->Controls().panType;
  ASSERT_NE(before, 4);
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var B = Tavro.Bus;\n"
      L"check(B.PanType(0) == " + std::to_wstring(before) + L", 'the first type');\n"
      L"B.PanType(0) = 4;\n"
      L"check(B.PanType(0) == 4, 'the -6 dB balance');\n"
      L"fails(function () { B.PanType(0) = 6; }, 0x80070057, 'past film');\n"
      L"fails(function () { B.PanType(0) = -1; }, 0x80070057, 'before the first');\n"
      L"fails(function () { B.PanType(-2) = 1; }, 0x80004005, 'the video bus');\n"
      L"fails(function () { B.PanType(424242); }, 0x80004005, 'no such bus');\n"
      L"check(B.PanType(0) == 4, 'the refusals kept it');\n"));
  EXPECT_EQ(bus->Controls().panType, 4);
  EXPECT_EQ(bus->GetPan().extra, 4u) << "the pan's last word, which the saved record keeps";
  Undo();
  bus = Project_GetBus(project, 0);
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->Controls().panType, before);
  EXPECT_EQ(bus->GetPan().extra, uint32_t(before));
}

// Plug-in node objects: walks of the plug-in tree from a folder, found by id
// text (case counts) and by name (case does not), handed to an effect
// object's add and back from its effects.
TEST_F(ScriptEffectsTest, PlugInNodesWalkTheTreeAndAddTheirPlugIn) {
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var top = Tavro.PlugIns(9);\n"
      L"check(top.IsFolder && top.ChildCount > 0, 'the video effects folder');\n"
      L"var inv = top.FindByIdString(INVERT);\n"
      L"check(inv != null && !inv.IsFolder && inv.IdString == INVERT, 'the invert filter');\n"
      L"check(top.FindByName(inv.Name.toUpperCase()).IdString == INVERT, 'by name in any case');\n"
      L"check(top.FindByIdString(INVERT.toUpperCase()) == null, 'the id text in its own case');\n"
      L"check(top.FindByName('') == null && top.Child(top.ChildCount) == null, 'nothing found');\n"
      L"var fx = Tavro.Event.Effects(video, event), a = fx.Add(inv);\n"
      L"check(fx.PlugIn(a) == INVERT && fx.PlugInNode(a).IdString == INVERT, 'a node in, a node out');\n"
      L"fails(function () { fx.Add(top); }, 0x80070057, 'a folder is no plug-in');\n"
      L"fails(function () { Tavro.PlugIns(16).ChildCount; }, 0x8000FFFF, 'no folder of kind 16');\n"
      L"check(Tavro.PlugIns(1).FindByIdString(PARAMS).IdString == PARAMS, 'from the top');\n"));
  ASSERT_NE(EventChain(), nullptr);
  EXPECT_EQ(EventChain()->Count(), 1);
}

// A plug-in node's parameters are its plug-in's description: the names,
// kinds and properties of a new effect of the plug-in, whose values start
// at the description's defaults; the description holds no values of its
// own and is read only; a folder has none.
TEST_F(ScriptEffectsTest, APlugInNodesParametersAreItsPlugInsDescription) {
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var E_FAIL = 0x80004005, E_ACCESSDENIED = 0x80070005, DEFAULT = 'OfxParamPropDefault';\n"
      L"var node = Tavro.PlugIns(9).FindByIdString(PARAMS), d = node.Parameters, count = d.ParameterCount;\n"
      L"check(count > 5, 'the parameters before any effect of the plug-in: ' + count);\n"
      L"var fx = Tavro.Event.Effects(video, event), p = fx.Parameters(fx.Add(node));\n"
      L"check(d.Identifier == p.Identifier && d.Label == p.Label && count == p.ParameterCount, 'the plug-in');\n"
      L"function seen(o, i, c) {\n"
      L"  try { return 'd' + o.DoubleProperty(i, DEFAULT, c); } catch (x) {}\n"
      L"  try { return 'i' + o.IntProperty(i, DEFAULT, c); } catch (x) {}\n"
      L"  try { return 's' + o.StringProperty(i, DEFAULT, c); } catch (x) { return 'e' + (x.number >>> 0); }\n"
      L"}\n"
      L"var defaults = 0;\n"
      L"for (var i = 0; i < d.ParameterCount; ++i) {\n"
      L"  check(d.ParameterName(i) == p.ParameterName(i) && d.ParameterType(i) == p.ParameterType(i), 'parameter ' + i);\n"
      L"  for (var c = 0; c < 4; ++c) {\n"
      L"    check(seen(d, i, c) == seen(p, i, c), 'parameter ' + i + ' component ' + c + ': ' + seen(d, i, c) + ' ' + seen(p, i, c));\n"
      L"    if (seen(d, i, c).charAt(0) != 'e') ++defaults;\n"
      L"  }\n"
      L"}\n"
      L"check(defaults > 5, 'defaults read: ' + defaults);\n"
      L"var mix = d.FindParameter('mix');\n"
      L"check(p.Value(mix, 0) == d.DoubleProperty(mix, DEFAULT, 0), 'a new effect starts at the default');\n"
      L"fails(function () { d.Value(mix, 0); }, E_FAIL, 'a description holds no value');\n"
      L"fails(function () { d.SetValue(mix, 0.5); }, E_ACCESSDENIED, 'a description is read only');\n"
      L"fails(function () { d.Time = 5; }, E_ACCESSDENIED, 'its time too');\n"
      L"fails(function () { Tavro.PlugIns(9).Parameters; }, E_FAIL, 'a folder');\n"));
}

// A plug-in node's presets (the default entry first; a folder has none) and
// a media generator's node naming a new generated medium each time it is
// asked, which the project's media take (the script journeys play it).
TEST_F(ScriptEffectsTest, PlugInNodesListPresetsAndAGeneratorsNodeNamesNewGeneratedMedia) {
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"var COLOUR = '{Plume:net.tavro.test.colour}', E_UNEXPECTED = 0x8000FFFF, E_INVALIDARG = 0x80070057;\n"
      L"var g = Tavro.PlugIns(13).FindByIdString(COLOUR);\n"
      L"check(g != null, 'the colour generator');\n"
      L"var a = g.MediaPath, b = g.MediaPath;\n"
      L"check(a.indexOf('META:\\\\') == 0 && a.indexOf(COLOUR) > 0 && a != b, 'a new path each time: ' + a + ' ' + b);\n"
      L"var effects = Tavro.PlugIns(9), inv = effects.FindByIdString(INVERT);\n"
      L"fails(function () { inv.MediaPath; }, E_UNEXPECTED, 'an effect');\n"
      L"fails(function () { effects.MediaPath; }, E_UNEXPECTED, 'a folder');\n"
      L"check(inv.PresetCount >= 1 && inv.PresetName(0) == '(Default)', 'the default preset');\n"
      L"fails(function () { inv.PresetName(inv.PresetCount); }, E_INVALIDARG, 'past the presets');\n"
      L"check(effects.PresetCount == 0, 'a folder has none');\n"
      L"fails(function () { effects.PresetName(0); }, E_UNEXPECTED, 'nor their names');\n"
      L"var m = Tavro.Media.Add(a);\n"
      L"check(m > 0 && Tavro.Media.Path(m) == a, 'a medium of the path: ' + m);\n"));
}

// An event's effect pinned to the front goes before the others, keeps its
// place among the pinned in their order, and one undo takes the pin back;
// other chains do not pin.
TEST_F(ScriptEffectsTest, AnEventEffectPinnedToTheFrontGoesFirstAndUndoTakesThePinBack) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event);\n"
                                    L"var a = fx.Add(INVERT), b = fx.Add(PARAMS), c = fx.Add(INVERT);\n"
                                    L"check(!fx.FrontPinned(c), 'not pinned');\n"
                                    L"fx.FrontPinned(c) = true;\n"
                                    L"check(fx.FindIndex(c) == 0 && fx.FindIndex(a) == 1 && fx.FindIndex(b) == 2, 'c first');\n"
                                    L"fx.FrontPinned(b) = true;\n"
                                    L"check(fx.FindIndex(c) == 0 && fx.FindIndex(b) == 1 && fx.FindIndex(a) == 2, 'b next');\n"
                                    L"fx.FrontPinned(b) = true;\n"
                                    L"check(fx.FindIndex(b) == 1 && fx.FrontPinned(b), 'pinned again: no change');\n"
                                    L"var t = Tavro.Track.Effects(video), d = t.Add(INVERT);\n"
                                    L"fails(function () { t.FrontPinned(d); }, 0x80004001, 'a track effect');\n"
                                    L"fails(function () { t.FrontPinned(d) = true; }, 0x80004001, 'a track effect pinned');\n"
                                    L"fails(function () { fx.FrontPinned(424242) = true; }, 0x80004005, 'no such effect');\n"));
  CVideoEffectChain* chain = EventChain();
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->Count(), 3);
  EXPECT_TRUE(chain->GetAt(0)->IsPinnedFirst() && chain->GetAt(1)->IsPinnedFirst());
  EXPECT_FALSE(chain->GetAt(2)->IsPinnedFirst());
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Event.Effects(video, event);\n"
                                    L"fx.FrontPinned(fx.EffectId(0)) = false;\n"));
  EXPECT_FALSE(EventChain()->GetAt(1)->IsPinnedFirst()) << "unpinned, it goes after the pinned one";
  EXPECT_TRUE(EventChain()->GetAt(0)->IsPinnedFirst());
  Undo();
  ASSERT_EQ(EventChain()->Count(), 3);
  EXPECT_TRUE(EventChain()->GetAt(0)->IsPinnedFirst() && EventChain()->GetAt(1)->IsPinnedFirst())
      << "undo pins it again";
}

// The chains a script reaches besides the effects of tracks, events, the
// output and buses: each takes a plug-in of its kind attached to its owner,
// refuses one of another kind with the chain as it was, and one undo takes
// the addition back.
struct OwnerChainCase {
  const char* name;
  const wchar_t* chain;  // the script expression of the chain object
  const wchar_t* plugIn;
  int ownerKind;
};
constexpr OwnerChainCase kOwnerChains[] = {
    {"media", L"Tavro.Media.Effects(media)", L"{Plume:net.tavro.test.invert}", kVideoFxOwnerMedia},
    {"fade in", L"Tavro.Event.TransitionEffects(video, event, 7)", L"{Plume:net.tavro.test.wipe}",
     kVideoFxOwnerFadeIn},
    {"fade out", L"Tavro.Event.TransitionEffects(video, event, 8)", L"{Plume:net.tavro.test.wipe}",
     kVideoFxOwnerFadeOut},
    {"compositing mode", L"Tavro.Track.CompositeModeEffects(video)", L"{Plume:net.tavro.test.subtract}",
     kVideoFxOwnerCompositor},
    {"parent compositing", L"Tavro.Track.ParentCompositeEffects(video)", L"{Plume:net.tavro.test.subtract}",
     kVideoFxOwnerParentCompositor},
};

TEST_F(ScriptEffectsTest, MediaTransitionAndCompositingChainsTakeTheirKindAndUndoTakesItBack) {
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\clip.avi", &media)) && media);
  const LONG mediaId = media->id;
  auto chainOf = [&](int kind) { return ChainOf(kind, mediaId); };
  for (const OwnerChainCase& c : kOwnerChains) {
    SCOPED_TRACE(c.name);
    const std::wstring other = std::wstring(c.plugIn) == kInvertId ? L"'{Plume:net.tavro.test.wipe}'" : L"INVERT";
    ASSERT_NO_FATAL_FAILURE(RunScript(L"var media = " + std::to_wstring(mediaId) + L", fx = " + c.chain + L";\n" +
                                      L"check(fx.Count == 0, 'empty');\n"
                                      L"fails(function () { fx.Add(" + other + L"); }, 0x80070057, 'another kind');\n"
                                      L"check(fx.Count == 0, 'nothing added');\n"
                                      L"var a = fx.Add('" + c.plugIn + L"');\n"
                                      L"check(fx.Count == 1 && fx.PlugIn(a) == '" + c.plugIn + L"', 'added');\n"
                                      L"fx.Bypassed(a) = true;\n"));
    CVideoEffectChain* chain = chainOf(c.ownerKind);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->Count(), 1);
    EXPECT_EQ(chain->GetAt(0)->ownerRef.kind, c.ownerKind);
    EXPECT_TRUE(chain->GetAt(0)->IsBypassed());
    Undo();
    EXPECT_EQ(VideoEffectChain_Count(chainOf(c.ownerKind)), 0) << "undo took the addition back";
  }
  // Wrong arguments: no chain object, nothing changed.
  ASSERT_NO_FATAL_FAILURE(RunScript(
      L"fails(function () { Tavro.Event.TransitionEffects(video, event, 9); }, 0x80070057, 'which 9');\n"
      L"fails(function () { Tavro.Event.TransitionEffects(audio, event, 7); }, 0x80004005, 'an event of no track');\n"
      L"fails(function () { Tavro.Track.CompositeModeEffects(audio); }, 0x80004005, 'an audio track');\n"
      L"fails(function () { Tavro.Track.ParentCompositeEffects(424242); }, 0x80004005, 'no track');\n"
      L"fails(function () { Tavro.Media.Effects(424242); }, 0x80004005, 'no media');\n"));
  // A removed medium: its chain object counts nothing and refuses an add.
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var fx = Tavro.Media.Effects(" + std::to_wstring(mediaId) + L");\n"
                                    L"Tavro.Media.Remove(" + std::to_wstring(mediaId) + L");\n"
                                    L"check(fx.Count == 0, 'nothing counted');\n"
                                    L"fails(function () { fx.Add(INVERT); }, 0x80004005, 'an add');\n"));
}

// A track's, a medium's and a transition's chain read back by an undo or a
// redo (with the whole record of its owner) names each effect by the id it
// had: the newer effect in front keeps its larger id, the older one comes
// back under its own, and the script's objects reach each of them.
TEST_F(ScriptEffectsTest, AnUndoAndARedoGiveTrackMediaAndTransitionEffectsTheIdsTheyHad) {
  QZMEDIA* media = nullptr;
  ASSERT_TRUE(SUCCEEDED(project->mediaList.FindOrCreateByPath(L"C:\\media\\clip.avi", &media)) && media);
  const LONG mediaId = media->id;
  const OwnerChainCase cases[] = {
      {"track", L"Tavro.Track.Effects(video)", kInvertId, kVideoFxOwnerTrack},
      kOwnerChains[0], kOwnerChains[1], kOwnerChains[2]};
  for (const OwnerChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring chain = L"var media = " + std::to_wstring(mediaId) + L", fx = " + c.chain + L";\n";
    ASSERT_NO_FATAL_FAILURE(RunScript(chain + L"var a = fx.Add('" + c.plugIn + L"'), n = fx.Add('" + c.plugIn +
                                      L"', 0); fx.Bypassed(a) = true;\n"
                                      L"check(n > a && fx.FindIndex(n) == 0, 'the newer in front');\n"));
    const int32_t older = ChainOf(c.ownerKind, mediaId)->GetAt(1)->chainId;
    const int32_t newer = ChainOf(c.ownerKind, mediaId)->GetAt(0)->chainId;
    const std::wstring a = std::to_wstring(older), n = std::to_wstring(newer);
    ASSERT_NO_FATAL_FAILURE(RunScript(chain + L"fx.Remove(" + a + L"); check(fx.Count == 1, 'removed');\n"));
    for (UINT command : {kCmdEditUndo, kCmdEditRedo, kCmdEditUndo}) {
      ASSERT_EQ(Undo_RunSteps(project, command, 1, nullptr), S_OK);
      CVideoEffectChain* now = ChainOf(c.ownerKind, mediaId);
      if (command == kCmdEditRedo) {
        ASSERT_EQ(VideoEffectChain_Count(now), 1);
        EXPECT_EQ(now->GetAt(0)->chainId, newer) << "redo";
        continue;
      }
      ASSERT_EQ(VideoEffectChain_Count(now), 2);
      EXPECT_EQ(now->GetAt(0)->chainId, newer);
      EXPECT_EQ(now->GetAt(1)->chainId, older);
      EXPECT_EQ(now->GetAt(1)->ownerRef.chainId, older) << "its owner names it by its id";
    }
    // Each id reaches its own effect: the bypass read and the one set land on it.
    ASSERT_NO_FATAL_FAILURE(RunScript(chain + L"check(fx.Bypassed(" + a + L") && !fx.Bypassed(" + n +
                                      L"), 'each by its id');\n"
                                      L"fx.Bypassed(" + a + L") = false; fx.Bypassed(" + n + L") = true;\n"
                                      L"check(fx.Add('" + c.plugIn + L"') > " + n + L", 'a new id');\n"));
    CVideoEffectChain* now = ChainOf(c.ownerKind, mediaId);
    ASSERT_EQ(VideoEffectChain_Count(now), 3);
    EXPECT_TRUE(now->GetAt(0)->IsBypassed());
    EXPECT_FALSE(now->GetAt(1)->IsBypassed());
    // Back to an empty chain for the next owner (the medium's case is the last to use it).
    ASSERT_NO_FATAL_FAILURE(RunScript(chain + L"while (fx.Count) fx.Remove(fx.EffectId(0));\n"));
  }
}

// A removed track that an undo brings back whole gives its own effects and
// its events' effects the ids they had (the newer in front of the older).
TEST_F(ScriptEffectsTest, AnUndoneTrackRemovalGivesTheTracksAndItsEventsEffectsTheirIds) {
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var t = Tavro.Track.Effects(video), e = Tavro.Event.Effects(video, event);\n"
                                    L"var ta = t.Add(INVERT), tn = t.Add(PARAMS, 0), ea = e.Add(INVERT), en = e.Add(PARAMS, 0);\n"
                                    L"check(t.FindIndex(tn) == 0 && e.FindIndex(en) == 0, 'the newer in front');\n"));
  auto idsOf = [](const CVideoEffectChain* chain) {
    std::vector<int32_t> ids;
    for (int i = 0; i < VideoEffectChain_Count(chain); ++i) ids.push_back(chain->GetAt(i)->chainId);
    return ids;
  };
  const std::vector<int32_t> trackIds = idsOf(videoTrack->video.fxChain), eventIds = idsOf(EventChain());
  ASSERT_EQ(trackIds.size(), 2u);
  ASSERT_GT(trackIds[0], trackIds[1]);
  const LONG trackId = videoTrack->id;
  ASSERT_NO_FATAL_FAILURE(RunScript(L"Tavro.Project.RemoveTrack(video);\n"));
  videoTrack = nullptr;
  Undo();
  videoTrack = Project_FindTrackById(project, trackId);
  ASSERT_NE(videoTrack, nullptr) << "undo brought the track back";
  event = *QzList_Item<QZEVENT*>(videoTrack->events, 0);
  EXPECT_EQ(idsOf(videoTrack->video.fxChain), trackIds);
  EXPECT_EQ(idsOf(EventChain()), eventIds);
  EXPECT_EQ(videoTrack->video.fxChain->GetAt(1)->ownerRef.owner, videoTrack);
  ASSERT_NO_FATAL_FAILURE(RunScript(L"var t = Tavro.Track.Effects(video), e = Tavro.Event.Effects(video, event);\n"
                                    L"check(t.PlugIn(" + std::to_wstring(trackIds[1]) + L") == INVERT && e.PlugIn(" +
                                    std::to_wstring(eventIds[1]) + L") == INVERT, 'each by its id');\n"));
}

// One row of the parameter object's edge table: the script lines after the
// effect `p` of the parameter filter is on the event, with `mode`, `tint`,
// `size`, `title`, `flip`, `mix` and `seen` naming its parameters.
struct ParameterCase {
  const char* name;
  const wchar_t* script;
};

const ParameterCase kParameterCases[] = {
    {"AnimationOnGivesOneKeyframeAtZeroWithTheStaticValue",
     L"p.SetValue(mix, 0.4); check(!p.Animated(mix) && p.KeyframeCount(mix) == 0, 'static');\n"
     L"check(p.ValueAt(mix, 30000000) == 0.4, 'a static value at any time');\n"
     L"p.Animated(mix) = true;\n"
     L"check(p.KeyframeCount(mix) == 1, 'one keyframe');\n"
     L"var k = p.KeyframeId(mix, 0); check(p.KeyframeTime(mix, k) == 0 && p.KeyValue(mix, k) == 0.4, 'at 0');\n"
     L"p.Animated(mix) = false; check(p.KeyframeCount(mix) == 0 && p.Value(mix) == 0.4, 'off again');\n"},
    {"AChoicePastTheOptionsStoresTheLast",
     L"p.SetValue(mode, 7); check(p.Value(mode) == 2, 'the last: ' + p.Value(mode));\n"
     L"check(p.ChoiceLabel(mode, 2) == 'Glow', 'its label');\n"
     L"check(p.ChoiceLabel(mode, 3) === undefined || p.ChoiceLabel(mode, 3) == '', 'none past the options');\n"
     L"fails(function () { p.ChoiceLabel(mix, 0); }, 0x80070057, 'no choice');\n"},
    {"ColourComponentsStayWithinZeroAndOne",
     L"p.SetValue(tint, 2.0, 0.3, -1);\n"
     L"check(p.Value(tint, 0) == 1 && p.Value(tint, 1) == 0.3 && p.Value(tint) == 1 && p.Value(tint, 2) == 0, 'clamped');\n"
     L"fails(function () { p.Value(tint, 3); }, 0x80070057, 'a fourth component');\n"},
    {"IntegersStayWithinTheParametersLimits",
     L"check(p.Value(size, 0) == 10 && p.Value(size, 1) == 20, 'the default');\n"
     L"p.SetValue(size, 150, -5); check(p.Value(size, 0) == 100 && p.Value(size, 1) == 0, 'clamped');\n"},
    {"DeletingTheFirstKeyframeKeepsItTheSecondGoes",
     L"p.SetValueAt(mix, 0, 0.1); p.SetValueAt(mix, 10000000, 0.9);\n"
     L"var k0 = p.KeyframeId(mix, 0), k1 = p.KeyframeId(mix, 1);\n"
     L"check(p.DeleteKeyframe(mix, k0) === false && p.KeyframeCount(mix) == 2, 'the first stays');\n"
     L"check(p.DeleteKeyframe(mix, k1) === true && p.KeyframeCount(mix) == 1, 'the second goes');\n"
     L"fails(function () { p.KeyframeTime(mix, k1); }, 0x80070057, 'a keyframe that went');\n"},
    {"AKeyframeMovedPastItsNeighbourKeepsItsId",
     L"p.SetValueAt(mix, 0, 0.1); p.SetValueAt(mix, 10000000, 0.5); p.SetValueAt(mix, 20000000, 0.9);\n"
     L"var k1 = p.KeyframeId(mix, 1);\n"
     L"check(p.MoveKeyframe(mix, k1, 30000000) == 2 && p.KeyframeIndex(mix, k1) == 2, 'moved last');\n"
     L"var t = p.KeyframeTime(mix, k1); check(t <= 30000000 && t >= 30000000 - 1, 'its time ' + t);\n"
     L"check(p.KeyValue(mix, k1) == 0.5, 'its value');\n"
     L"p.Interpolation(mix, k1) = 6; check(p.Interpolation(mix, k1) == 6, 'hold');\n"
     L"fails(function () { p.Interpolation(mix, k1) = 9; }, 0x80070057, 'no such interpolation');\n"},
    {"BezierHandlesSitOnTheirSideOfTheKeyframeWithinTheLimits",
     L"p.SetValueAt(mix, 0, 0.1); p.SetValueAt(mix, 10000000, 0.5);\n"
     L"var k = p.KeyframeId(mix, 1), t = p.KeyframeTime(mix, k);\n"
     L"p.Interpolation(mix, k) = 7;\n"
     L"check(p.HandleValue(mix, k, 1, 0) == 0.5 && p.HandleValue(mix, k, 2, 0) == 0.5, 'set up at the value');\n"
     L"check(p.HandleTime(mix, k, 1, 0) < t && p.HandleTime(mix, k, 2, 0) > t, 'either side');\n"
     L"check(p.HandleTime(mix, k, 1, 0) > 0, 'a third of the way back');\n"
     L"p.Interpolation(mix, k) = 8;\n"
     L"p.SetHandle(mix, k, 1, 0, 20000000, 0.3);\n"
     L"var h = p.HandleTime(mix, k, 1, 0); check(h <= t && h >= t - 1 && p.HandleValue(mix, k, 1, 0) == 0.3, 'on the key: ' + h);\n"
     L"p.SetHandle(mix, k, 2, 0, 15000000, 5);\n"
     L"check(p.HandleValue(mix, k, 2, 0) == 1, 'the maximum: ' + p.HandleValue(mix, k, 2, 0));\n"
     L"p.SetValueAt(size, 0, 1, 2);\n"
     L"fails(function () { p.HandleTime(size, p.KeyframeId(size, 0), 1, 0); }, 0x80070057, 'an integer');\n"
     L"fails(function () { p.HandleTime(mix, k, 3, 0); }, 0x80070057, 'no third kind');\n"
     L"fails(function () { p.HandleValue(mix, k, 1, 1); }, 0x80070057, 'no second component');\n"
     L"fails(function () { p.SetHandle(mix, 424242, 1, 0, 0, 0.5); }, 0x80070057, 'no such keyframe');\n"},
    {"TextsAndSwitchesReadBackAsWritten",
     L"check(p.Value(title) == 'none', 'the default text'); p.SetValue(title, 'Opening');\n"
     L"check(p.Value(title) == 'Opening', 'the text');\n"
     L"p.SetValue(flip, 1); check(p.Value(flip) == 1, 'the switch');\n"
     L"check(p.ParameterType(mode) == 5 && p.ParameterType(tint) == 6 && p.ParameterType(size) == 9 && "
     L"p.ParameterType(title) == 14 && p.ParameterType(mix) == 11, 'the types');\n"},
    {"BadArgumentsAreRefusedAndChangeNothing",
     L"fails(function () { p.Value(99); }, 0x80070057, 'no parameter 99');\n"
     L"fails(function () { p.SetValue(-1, 0); }, 0x80070057, 'no parameter -1');\n"
     L"fails(function () { p.SetValue(mix, NaN); }, 0x80070057, 'no number');\n"
     L"fails(function () { p.FindParameter('none'); }, 0x80004005, 'no such name');\n"
     L"fails(function () { p.KeyframeId(mix, 0); }, 0x80070057, 'not animated');\n"
     L"check(p.Value(mix) == 0.25, 'the default kept');\n"},
    {"PropertiesAreReadByTheirOpenFxNamesAndIndexes",
     L"check(p.StringProperty(mode, 'OfxParamPropChoiceOption', 1) == 'Hard', 'an option');\n"
     L"check(p.StringProperty(mix, 'OfxPropName', 0) == 'mix', 'the name');\n"
     L"check(p.IntProperty(size, 'OfxParamPropMax', 1) == 100 && p.IntProperty(size, 'OfxParamPropDefault', 1) == 20, "
     L"'the integer limits');\n"
     L"check(p.DoubleProperty(mix, 'OfxParamPropDefault', 0) == 0.25 && p.DoubleProperty(mix, 'OfxParamPropMax', 0) == 1, "
     L"'the double limits');\n"
     L"fails(function () { p.StringProperty(mode, 'OfxParamPropChoiceOption', 3); }, 0x80070057, 'past the options');\n"
     L"fails(function () { p.IntProperty(size, 'OfxParamPropMax', -1); }, 0x80070057, 'a negative index');\n"
     L"fails(function () { p.DoubleProperty(mix, 'NoSuchProperty', 0); }, 0x80070057, 'no such property');\n"
     L"fails(function () { p.IntProperty(99, 'OfxParamPropMax', 0); }, 0x80070057, 'no parameter 99');\n"},
    {"ThePlugInHearsOfAChangeOnlyWhenTold",
     L"p.SetValue(mode, 1); check(p.Value(seen) == 0, 'a value set is not told');\n"
     L"p.ParameterChanged(mode); check(p.Value(seen) == 2, 'told of the mode: ' + p.Value(seen));\n"
     L"p.SetValue(mode, 2); p.ParameterChanged(mix); check(p.Value(seen) == 2, 'told of another');\n"
     L"p.AllParametersChanged(); check(p.Value(seen) == 3, 'told of all: ' + p.Value(seen));\n"
     L"fails(function () { p.ParameterChanged(99); }, 0x80070057, 'no parameter 99');\n"},
};

class ScriptParameterTest : public ScriptEffectsTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(ScriptParameterTest, EdgeTable) {
  ASSERT_NO_FATAL_FAILURE(RunScript(
      std::wstring(L"var fx = Tavro.Event.Effects(video, event), p = fx.Parameters(fx.Add(PARAMS));\n"
                   L"var mode = p.FindParameter('mode'), tint = p.FindParameter('tint'), size = p.FindParameter('size');\n"
                   L"var title = p.FindParameter('title'), flip = p.FindParameter('flip'), mix = p.FindParameter('mix');\n"
                   L"var seen = p.FindParameter('seen');\n"
                   L"check(p.Identifier == 'net.tavro.test.params' && p.Label == 'Parameters', 'the plug-in');\n") +
      GetParam().script));
  // The model holds what the script read back: the curve sorted, its ids distinct.
  CVideoEffectChain* chain = EventChain();
  ASSERT_NE(chain, nullptr);
  const CPlumePlugInParameter* mix = chain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  for (int i = 1; mix->curve && i < mix->curve->KeyCount(); ++i) {
    EXPECT_LT(mix->curve->GetKeyTime(i - 1), mix->curve->GetKeyTime(i));
    EXPECT_NE(mix->curve->KeyAt(i - 1)->id, mix->curve->KeyAt(i)->id);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptParameterTest, ::testing::ValuesIn(kParameterCases),
                         [](const ::testing::TestParamInfo<ParameterCase>& info) { return info.param.name; });

}  // namespace
