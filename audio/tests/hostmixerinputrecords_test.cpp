// The records of the host mixer's MIDI input ports: a listed input port holds
// a zeroed record with two 64-entry event queues; what a port already holds is
// kept, what is missing is made, a port that cannot carry one is never listed
// and a port that leaves has its record and queues freed.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/hostmixer.h"
#include "audio/hostmixeractivate.h"
#include "audio/hostmixerinputrecords.h"
#include "audio/hostmixermidiports.h"
#include "framework/appprefs.h"
#include "kernel/midi/qzmidieventqueue.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// The port's record is complete: both queues of 64 entries.
::testing::AssertionResult IsComplete(const QzMidiInPortRecord* record) {
  if (!record) return ::testing::AssertionFailure() << "no record";
  for (QzMidiEventQueue* queue : record->queues) {
    if (!queue) return ::testing::AssertionFailure() << "a queue is missing";
    if (QzMidiEventQueue_Capacity(queue) != kMidiInPortQueueCapacity)
      return ::testing::AssertionFailure() << "a queue of " << QzMidiEventQueue_Capacity(queue);
  }
  return ::testing::AssertionSuccess();
}

// The host's input port of that name with a reference of the test's own.
IQzMidiPort* HeldInput(const wchar_t* name) {
  IQzMidiPort* port = HostMixer_FindMIDIInPortByName(name);
  if (port) port->AddRef();
  return port;
}

class HostMixerInputRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appPrefs;
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine_, FALSE));
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(nullptr, project_);
    savedProject_ = App_CurrentProject;
    App_CurrentProject = project_;
  }
  void TearDown() override {
    HostMixer_Deactivate(nullptr);
    HostMixer_Shutdown();
    App_CurrentProject = savedProject_;
    Project_Destroy(project_, TRUE, TRUE);
    engine_->Release();
    g_appPrefs = saved_;
  }

  AppPrefs saved_;
  QzMixerEngine* engine_ = nullptr;
  QZPROJECT* project_ = nullptr;
  QZPROJECT* savedProject_ = nullptr;
};

// What a port holds before its record is completed: each case keeps what is
// there and makes only what is missing.
TEST_F(HostMixerInputRecordsTest, ARecordKeepsWhatItHoldsAndGetsWhatItLacks) {
  struct Case {
    const char* name;
    bool record;  // the port holds a record (its words are nonzero)
    bool first, second;
  } cases[] = {
      {"no record", false, false, false},
      {"a record without queues", true, false, false},
      {"only the first queue", true, true, false},
      {"only the second queue", true, false, true},
      {"both queues", true, true, true},
  };
  for (const Case& c : cases) {
    IQzMidiPort* port = nullptr;
    ASSERT_EQ(S_OK, QzMidiPort_CreateDevicePort(kMidiPortHardware, -1, L"In", &port));
    IQzMidiPortRecord* slot = nullptr;
    ASSERT_EQ(S_OK, port->QueryInterface(IID_IQzMidiPortRecord, reinterpret_cast<void**>(&slot)));
    QzMidiInPortRecord* own = nullptr;
    QzMidiEventQueue* had[2] = {};
    if (c.record) {
      own = new QzMidiInPortRecord{{7, 8, 9, 10}, {}};
      const bool wanted[2] = {c.first, c.second};
      for (int i = 0; i < 2; ++i) {
        if (wanted[i]) {
          ASSERT_EQ(S_OK, OPT_CreateEventQueue2(kMidiInPortQueueCapacity, &own->queues[i])) << c.name;
        }
      }
      had[0] = own->queues[0];
      had[1] = own->queues[1];
      slot->SetRecord(own);
    }
    ASSERT_EQ(S_OK, HostMixer_CompleteInputRecord(port)) << c.name;
    QzMidiInPortRecord* record = HostMixer_GetInputRecord(port);
    EXPECT_TRUE(IsComplete(record)) << c.name;
    if (c.record) {
      EXPECT_EQ(own, record) << c.name << ": the port keeps its record";
      const uint32_t words[4] = {7, 8, 9, 10};
      EXPECT_EQ(0, std::memcmp(words, record->words, sizeof words)) << c.name;
    } else {
      const uint32_t zero[4] = {};
      EXPECT_EQ(0, std::memcmp(zero, record->words, sizeof zero)) << c.name << ": a new record is zeroed";
    }
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(!had[i] || had[i] == record->queues[i]) << c.name << ": queue " << i << " stays";
    ASSERT_EQ(S_OK, HostMixer_CompleteInputRecord(port)) << c.name;
    EXPECT_EQ(record, HostMixer_GetInputRecord(port)) << c.name << ": a complete record stays";
    HostMixer_ReleaseInputRecord(port);
    EXPECT_EQ(nullptr, slot->GetRecord()) << c.name << ": the port is detached";
    HostMixer_ReleaseInputRecord(port);  // nothing left to free
    slot->Release();
    EXPECT_EQ(0u, port->Release()) << c.name;
  }
}

// The enabled kernel inputs join with their records; the records go at the
// end with the ports. A port that carries no record is never listed.
TEST_F(HostMixerInputRecordsTest, EnumeratedInputsJoinWithRecordsAndLeaveWithoutThem) {
  g_appPrefs.midiDriverType = 1;
  ASSERT_EQ(S_OK, engine_->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In A"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In B"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  std::memset(g_enginePrefs.midiInEnabled, 1, 2);
  g_enginePrefs.midiOutEnabled[0] = 1;
  EXPECT_EQ(3, HostMixer_EnumerateMIDIPorts()) << "two inputs, each with its record, and the output";
  ASSERT_EQ(2, HostMixerEngine_CountMIDIInPorts(TRUE));
  IQzMidiPort* inputs[2] = {HeldInput(L"In A"), HeldInput(L"In B")};
  for (IQzMidiPort* input : inputs) {
    ASSERT_NE(nullptr, input);
    EXPECT_TRUE(IsComplete(HostMixer_GetInputRecord(input)));
  }
  EXPECT_NE(HostMixer_GetInputRecord(inputs[0]), HostMixer_GetInputRecord(inputs[1])) << "a record per port";
  EXPECT_NE(HostMixer_GetInputRecord(inputs[0])->queues[0], HostMixer_GetInputRecord(inputs[0])->queues[1]);

  // A port that carries no record slot stays out of the input list.
  IQzSoftSynth* synth = nullptr;
  ASSERT_EQ(S_OK, QzSoftSynth_Create(nullptr, L"Synth", &synth));
  IQzMidiPort* subPort = nullptr;
  ASSERT_EQ(S_OK, QzSoftSynth_CreateSubPort(synth, 0, &subPort));
  EXPECT_EQ(E_NOINTERFACE, HostMixerEngine_UpdateMIDIInPort(subPort, TRUE));
  EXPECT_EQ(2, HostMixerEngine_CountMIDIInPorts(TRUE));
  subPort->Release();
  synth->Release();

  HostMixer_ReleaseMIDIPorts();
  EXPECT_EQ(0, HostMixerEngine_CountMIDIInPorts(TRUE));
  for (IQzMidiPort* input : inputs) {
    EXPECT_EQ(nullptr, HostMixer_GetInputRecord(input)) << "freed and detached";
    EXPECT_EQ(0u, input->Release()) << "the host let the port go";
  }
}

// Ports the kernel makes and takes away while the host runs: each input that
// joins has its record, every listed input's record is completed again after
// a graph change, and the going port's record is freed.
TEST_F(HostMixerInputRecordsTest, GraphChangesGiveEveryListedInputItsRecord) {
  ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
  IMIDIOut* first = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Cable A", &first));
  IQzMidiPort* input = HeldInput(L"Cable A");
  ASSERT_NE(nullptr, input);
  QzMidiInPortRecord* record = HostMixer_GetInputRecord(input);
  ASSERT_TRUE(IsComplete(record));
  const uint32_t zero[4] = {};
  EXPECT_EQ(0, std::memcmp(zero, record->words, sizeof zero));

  // The record loses a queue; the next port that comes completes it again.
  QzMidiEventQueue_Destroy(record->queues[1]);
  record->queues[1] = nullptr;
  QzMidiEventQueue* kept = record->queues[0];
  IMIDIOut* second = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Cable B", &second));
  EXPECT_EQ(record, HostMixer_GetInputRecord(input));
  EXPECT_TRUE(IsComplete(record));
  EXPECT_EQ(kept, record->queues[0]);
  IQzMidiPort* other = HeldInput(L"Cable B");
  ASSERT_NE(nullptr, other);
  EXPECT_TRUE(IsComplete(HostMixer_GetInputRecord(other)));

  EXPECT_EQ(S_OK, QzMidiLoopback_Remove(first));
  EXPECT_EQ(nullptr, HostMixer_FindMIDIInPortByName(L"Cable A"));
  EXPECT_EQ(nullptr, HostMixer_GetInputRecord(input)) << "the going port's record is freed";
  EXPECT_TRUE(IsComplete(HostMixer_GetInputRecord(other)));
  // The host's end frees the records of the ports still listed.
  HostMixer_Deactivate(nullptr);
  HostMixer_Shutdown();
  EXPECT_EQ(nullptr, HostMixer_GetInputRecord(other));
  other->Release();
  input->Release();
  QzMidiLoopback_Remove(second);
  first->Release();
  second->Release();
}

}  // namespace
