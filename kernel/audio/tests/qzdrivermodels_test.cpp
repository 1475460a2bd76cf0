// The driver models as the device preferences enumerate them: the system's
// wave devices with the ports the system reports, then the silent output with
// its one stereo port; both record from every audio input, the test signals
// among them, port n being input n; each enumerator hands its items out in
// order, by one or more, and starts again on reset.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include <string>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/audio/qzdrivermodels.h"

namespace {

std::vector<QzDriverPort> Ports(IQzDriverModel* model, bool recording) {
  IQzEnumDriverPorts* e = nullptr;
  EXPECT_EQ(S_OK, recording ? model->EnumRecordPorts(&e) : model->EnumPlaybackPorts(&e));
  std::vector<QzDriverPort> ports;
  QzDriverPort port;
  while (e && e->Next(1, &port, nullptr) == S_OK) ports.push_back(port);
  if (e) e->Release();
  return ports;
}

TEST(DriverModels, TheWaveDevicesThenTheSilentOutputEachWithItsPorts) {
  ASSERT_EQ(E_POINTER, Mixer_EnumDriverModels(nullptr));
  IQzEnumDriverModel* models = nullptr;
  ASSERT_EQ(S_OK, Mixer_EnumDriverModels(&models));
  IQzDriverModel* got[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(S_FALSE, models->Next(3, got, &fetched)) << "two models, three asked for";
  ASSERT_EQ(2u, fetched);
  wchar_t name[QZDRIVERMODEL_NAME_CHARS];
  int32_t kind = 0;
  // The wave model lists what the system reports (nothing on a machine without devices).
  ASSERT_EQ(S_OK, got[0]->GetKind(&kind));
  EXPECT_EQ(QZDRIVERMODEL_WAVE, kind);
  const std::vector<QzDriverPort> wavePlayback = Ports(got[0], false);
  ASSERT_EQ(size_t(waveOutGetNumDevs()), wavePlayback.size());
  for (UINT d = 0; d < wavePlayback.size(); ++d) {
    WAVEOUTCAPSW caps = {};
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetDevCapsW(d, &caps, sizeof caps));
    EXPECT_EQ(std::wstring(caps.szPname), wavePlayback[d].name);
    ASSERT_EQ(S_OK, got[0]->GetPlaybackPortName(int32_t(d), 0, name, QZDRIVERMODEL_NAME_CHARS));
    EXPECT_EQ(std::wstring(caps.szPname), name);
  }
  // The silent output: one stereo port, and the test signal to record from.
  ASSERT_EQ(S_OK, got[1]->GetKind(&kind));
  EXPECT_EQ(QZDRIVERMODEL_SILENT, kind);
  ASSERT_EQ(S_OK, got[1]->GetName(name, QZDRIVERMODEL_NAME_CHARS));
  EXPECT_EQ(std::wstring(L"Silent output (clocked)"), name);
  ASSERT_EQ(S_OK, got[1]->GetName(name, 7));
  EXPECT_EQ(std::wstring(L"Silent"), name) << "cut to the buffer";
  EXPECT_EQ(E_INVALIDARG, got[1]->GetName(name, 0));
  const std::vector<QzDriverPort> silent = Ports(got[1], false);
  ASSERT_EQ(1u, silent.size());
  EXPECT_EQ(std::wstring(L"Silent output"), silent[0].name);
  EXPECT_EQ(0x3u, silent[0].channelMask);
  EXPECT_EQ(E_INVALIDARG, got[1]->GetPlaybackPortName(1, 0, name, QZDRIVERMODEL_NAME_CHARS));
  // The enumerator starts again on reset; a model outlives it.
  IQzDriverModel* first = nullptr;
  EXPECT_EQ(S_FALSE, models->Next(1, &first, nullptr)) << "all given";
  ASSERT_EQ(S_OK, models->Reset());
  ASSERT_EQ(S_OK, models->Next(1, &first, nullptr));
  EXPECT_EQ(got[0], first);
  first->Release();
  EXPECT_EQ(E_POINTER, models->Next(2, got, nullptr));
  models->Release();
  got[0]->Release();
  ASSERT_EQ(S_OK, got[1]->GetKind(&kind));
  got[1]->Release();
}

// A recording port's number is the number the recorder and monitoring read
// the input by, under either model and with any count of test signals: a
// track set to the test signal's port records the test signal.
TEST(DriverModels, EveryModelRecordsFromEveryInputByItsOwnNumber) {
  struct Case {
    int32_t testSignals;
  };
  const Case cases[] = {{1}, {2}, {QZTESTSIGNAL_MAX_INPUTS}};
  const int32_t before = QzAudioInput_GetTestSignalCount();
  for (const Case& c : cases) {
    QzAudioInput_SetTestSignalCount(c.testSignals);
    IQzEnumDriverModel* models = nullptr;
    ASSERT_EQ(S_OK, Mixer_EnumDriverModels(&models));
    for (IQzDriverModel* model = nullptr; models->Next(1, &model, nullptr) == S_OK; model->Release()) {
      int32_t kind = 0;
      ASSERT_EQ(S_OK, model->GetKind(&kind));
      SCOPED_TRACE(testing::Message() << "model " << kind << ", " << c.testSignals << " test signals");
      const std::vector<QzDriverPort> record = Ports(model, true);
      ASSERT_EQ(size_t(waveInGetNumDevs()) + size_t(c.testSignals), record.size());
      ASSERT_EQ(QzAudioInput_GetCount(), int32_t(record.size()));
      for (int32_t port = 0; port < int32_t(record.size()); ++port) {
        QzAudioInputInfo input = {};
        ASSERT_EQ(S_OK, QzAudioInput_GetInfo(port, &input));
        EXPECT_EQ(std::wstring(input.name), record[size_t(port)].name) << "port " << port;
        EXPECT_EQ(std::wstring(L"Left"), record[size_t(port)].leftChannel);
        EXPECT_EQ(std::wstring(L"Right"), record[size_t(port)].rightChannel);
      }
      QzAudioInputInfo signal = {};
      ASSERT_EQ(S_OK, QzAudioInput_GetInfo(QzAudioInput_GetTestSignalIndex(), &signal));
      EXPECT_EQ(QZAUDIOINPUT_TESTSIGNAL, signal.kind);
      EXPECT_EQ(std::wstring(signal.name), record[size_t(QzAudioInput_GetTestSignalIndex())].name)
          << "the test signal's port is its input";
    }
    models->Release();
  }
  QzAudioInput_SetTestSignalCount(before);
}

}  // namespace
