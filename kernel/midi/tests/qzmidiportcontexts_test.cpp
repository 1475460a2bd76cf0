/*
 * Checks that a port's context list can be set, read back and forgotten, that the port gains one
 * reference for as long as a list is kept, and that null ports and a wrong element size are
 * refused.
 */
#include <gtest/gtest.h>

#include "kernel/midi/qzmidiportcontexts.h"

namespace {

// The kernel keeps the port alive while it keeps a list for it.
TEST(MidiPortContextListTest, ListIsKeptWithAPortReference) {
  IQzSoftSynth* synth = nullptr;
  ASSERT_EQ(QzSoftSynth_Create(nullptr, L"Keys", &synth), S_OK);
  IQzMidiPort* port = nullptr;
  ASSERT_EQ(synth->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&port)), S_OK);
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzMidiPort_GetContextList(port, &list), S_OK);
  EXPECT_EQ(list, nullptr);

  tQZLIST* made = nullptr;
  ASSERT_EQ(QzList_CreateEx(&made, sizeof(void*), 4, 4, QZLIST_F_ZEROED), S_OK);
  EXPECT_EQ(QzMidiPort_SetContextList(port, made, 2), E_INVALIDARG);
  // AddRef returns the raised count, so one less is the count before the call; the Release that
  // follows puts it back.
  const ULONG before = port->AddRef() - 1;
  port->Release();
  ASSERT_EQ(QzMidiPort_SetContextList(port, made, sizeof(void*)), S_OK);
  EXPECT_EQ(port->AddRef() - 1, before + 1);
  port->Release();
  ASSERT_EQ(QzMidiPort_GetContextList(port, &list), S_OK);
  EXPECT_EQ(list, made);
  ASSERT_EQ(QzMidiPort_SetContextList(port, nullptr, 0), S_OK);  // forgets it and the reference
  EXPECT_EQ(port->AddRef() - 1, before);
  port->Release();
  ASSERT_EQ(QzMidiPort_GetContextList(port, &list), S_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(QzMidiPort_GetContextList(nullptr, &list), E_POINTER);
  EXPECT_EQ(QzMidiPort_SetContextList(nullptr, made, sizeof(void*)), E_POINTER);
  // The port has forgotten the list by now, and the test destroys what it made.
  QzList_Destroy(made);
  port->Release();
  synth->Release();
}

}  // namespace
