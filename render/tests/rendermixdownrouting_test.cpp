// A render pass that mixes begins the mixer host's mixdown routing before
// its file is made and ends it after the file is closed: a pass of the whole
// mix or a file of one stream routes every bus that feeds it (-1), a file of
// a stream per bus the buses it holds, always over the request's range and
// sound format with the live graph brought back. A routing the host refuses
// fails the render with its code and writes nothing; a failed end fails a
// render that had succeeded; a host without a kernel mixer (E_UNEXPECTED)
// renders unrouted.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/hostmixer.h"
#include "render/rendercore.h"
#include "render/tests/recordinghostmixer.h"
#include "render/tests/renderfixture.h"

namespace {

using rendertest::InFolder;
using rendertest::kProjectLength;
using rendertest::kSampleRate;
using rendertest::RecordingHostMixer;
using rendertest::RoutingCall;

constexpr int32_t kEveryMixedBus = -1;
constexpr int32_t kMasterOnly = 0x1;
constexpr int32_t kBusAOnly = 0x2;

std::vector<QZTRACK*> TracksOf(QZPROJECT* project) {
  std::vector<QZTRACK*> tracks;
  for (int i = 0; i < project->tracks->count; ++i) tracks.push_back(*QzList_Item<QZTRACK*>(project->tracks, i));
  return tracks;
}

class RenderMixdownRouting : public rendertest::RenderProject {
 protected:
  void SetUp() override {
    RenderProject::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    savedPrefs_ = g_appPrefs.render;
    previous_ = ModelServices_GetHostMixer();
    host_.expectedProject = project_;
    ModelServices_SetHostMixer(&host_);
  }
  void TearDown() override {
    if (project_) {
      ModelServices_SetHostMixer(previous_);
      g_appPrefs.render = savedPrefs_;
    }
    RenderProject::TearDown();
  }
  HRESULT Render(const std::wstring& path, const wchar_t* templateName) {
    DeleteFileW(path.c_str());
    RenderTarget target;
    RenderTarget_Init(&target);
    HRESULT hr = RenderTarget_ForPath(&target, project_, path.c_str(), templateName);
    if (SUCCEEDED(hr)) hr = Render_RenderNow(project_, &target, nullptr);
    RenderTarget_Free(&target);
    return hr;
  }
  static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  RecordingHostMixer host_;
  IModelHostMixer* previous_ = nullptr;
  AppRenderPrefs savedPrefs_{};
};

TEST_F(RenderMixdownRouting, APassOfTheWholeMixRoutesEveryMixedBusAroundTheFile) {
  const std::wstring path = InFolder(L"routed whole.wav");
  host_.watched = path;
  ASSERT_EQ(Render(path, L"48,000 Hz, 24 Bit, Stereo, PCM"), S_OK);
  ASSERT_EQ(host_.calls.size(), 2u) << "a begin and an end";
  const RoutingCall& begin = host_.calls[0];
  EXPECT_TRUE(begin.begin);
  EXPECT_EQ(begin.mask, kEveryMixedBus);
  EXPECT_TRUE(begin.restore);
  EXPECT_EQ(begin.start, 0);
  EXPECT_EQ(begin.length, kProjectLength);
  EXPECT_EQ(begin.rate, kSampleRate);
  EXPECT_EQ(begin.channels, 2);
  EXPECT_EQ(begin.bits, 24);
  EXPECT_FALSE(begin.fileThere) << "routed before the file is made";
  const RoutingCall& end = host_.calls[1];
  EXPECT_FALSE(end.begin);
  EXPECT_EQ(end.mask, kEveryMixedBus) << "ended with the mask it began with";
  EXPECT_TRUE(end.restore) << "the live graph comes back";
  EXPECT_TRUE(end.fileThere) << "ended after the file is written";
}

// A file per bus holds one stream each (the stream takes its bus's mix
// itself): every pass routes every mixed bus. An AVI of a stream per bus
// routes the buses it holds.
TEST_F(RenderMixdownRouting, FilesOfOneStreamRouteEveryMixedBusAndAFileOfAStreamPerBusItsBuses) {
  project_->audioProps->busCount = 1;
  project_->audioProps->busOutputs[0] = kMixerRouteToBus;
  ASSERT_EQ(Project_GetBusCount(project_), 1);
  for (QZTRACK* track : TracksOf(project_))
    if (track->type == QZTRACK_AUDIO) track->audio.outputSelection = 1;
  g_appPrefs.render.enableMultiStreamRender = 1;
  struct Case {
    const wchar_t* file;
    const wchar_t* templateName;
    std::vector<int32_t> masks;  // a pass's each
  };
  const Case cases[] = {
      {L"routed parts.wav", L"48,000 Hz, 16 Bit, Stereo, One File per Part", {kEveryMixedBus, kEveryMixedBus}},
      {L"routed streams.avi", L"PAL Uncompressed", {kMasterOnly | kBusAOnly}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
    host_.calls.clear();
    ASSERT_EQ(Render(InFolder(c.file), c.templateName), S_OK);
    ASSERT_EQ(host_.calls.size(), 2 * c.masks.size()) << "a begin and an end for each file";
    for (size_t pass = 0; pass < c.masks.size(); ++pass) {
      SCOPED_TRACE(pass);
      EXPECT_TRUE(host_.calls[2 * pass].begin);
      EXPECT_FALSE(host_.calls[2 * pass + 1].begin);
      EXPECT_EQ(host_.calls[2 * pass].mask, c.masks[pass]);
      EXPECT_EQ(host_.calls[2 * pass + 1].mask, c.masks[pass]) << "ended with the mask it began with";
    }
  }
}

// What the host answers, and what the render makes of it.
struct HostAnswer {
  const char* name;
  HRESULT begin, end;
  HRESULT rendered;
  bool fileWritten;
  size_t calls;
};

TEST_F(RenderMixdownRouting, TheHostsFailuresFailTheRenderAndARefusedRoutingWritesNothing) {
  const HostAnswer answers[] = {
      {"refused", HRESULT_FROM_WIN32(ERROR_BUSY), S_OK, HRESULT_FROM_WIN32(ERROR_BUSY), false, 1},
      {"a failed end", S_OK, E_FAIL, E_FAIL, true, 2},
      {"no kernel mixer", E_UNEXPECTED, S_OK, S_OK, true, 1},
  };
  for (const HostAnswer& answer : answers) {
    SCOPED_TRACE(answer.name);
    host_.calls.clear();
    host_.beginResult = answer.begin;
    host_.endResult = answer.end;
    const std::wstring path = InFolder(L"routing answer.wav");
    EXPECT_EQ(Render(path, L"48,000 Hz, 16 Bit, Stereo, PCM"), answer.rendered);
    EXPECT_EQ(Exists(path), answer.fileWritten);
    EXPECT_EQ(host_.calls.size(), answer.calls) << "an end only for a routing begun";
  }
}

}  // namespace
