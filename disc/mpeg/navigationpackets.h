// The two packets of a DVD navigation pack (private stream 2): the
// presentation control information (sub-stream 0x00, 979 bytes) and the
// data search information (sub-stream 0x01, 1,017 bytes), each read from
// the byte after its sub-stream id and written from its record. A reserved
// field that is not as required is MPEG_E_BAD_SYNTAX on reading; data
// that runs out is the buffer's error.
#pragma once

#include <cstdint>

#include "disc/mpeg/readstreambuffer.h"
#include "disc/mpeg/writestreambuffer.h"

constexpr uint32_t kMpegPciBytes = 979, kMpegDsiBytes = 1017;
constexpr uint32_t kMpegInterleavedUnit = 0x4000;  // in the seamless category: the VOBU is in an interleaved unit
constexpr uint32_t kMpegSectorBytes = 2048;

struct MpegColourTable {
  // Index 0 background, 1 pattern, 2 emphasis 1, 3 emphasis 2.
  uint8_t colour[4] = {}, contrast[4] = {};
};

struct MpegButton {
  uint32_t colourTable = 0, startX = 0, endX = 0, startY = 0, endY = 0;
  bool notAutoAction = true;  // auto-action mode 0
  uint8_t up = 0, down = 0, left = 0, right = 0;
  uint8_t command[8] = {};
};

struct MPEG_PCI_PACKET {
  static constexpr int kAngles = 9, kButtons = 36;
  uint32_t packAddress = 0, category = 0, userOperations = 0;
  uint32_t vobuStart = 0, vobuEnd = 0, sequenceEnd = 0, cellElapsed = 0;
  uint32_t angleAddresses[kAngles] = {};
  uint32_t highlightStatus = 0, highlightStart = 0, highlightEnd = 0, selectionEnd = 0, buttonMode = 0;
  uint32_t buttonOffset = 0, buttons = 0, numericButtons = 0, forcedSelected = 0, forcedActivated = 0;
  MpegColourTable selection[3], action[3];
  MpegButton button[kButtons];
};

struct MPEG_DSI_PACKET {
  static constexpr int kAudio = 8, kAngles = 9, kSearch = 42, kSubPictures = 32;
  uint32_t clockReference = 0, packAddress = 0, vobuEnd = 0, firstReference = 0, secondReference = 0,
           thirdReference = 0;
  uint32_t vobId = 1, cellId = 1, cellElapsed = 0;
  uint32_t seamlessCategory = 0, unitEnd = 0, nextUnitStart = 0, nextUnitSize = 0, vobVideoStart = 0,
           vobVideoEnd = 0;
  uint32_t audioStop[kAudio][2] = {}, audioGap[kAudio][2] = {};
  struct Angle {
    uint32_t address = 0;
    uint16_t size = 0;
  } angles[kAngles];
  uint32_t search[kSearch] = {};
  uint16_t audioSync[kAudio] = {};
  uint32_t subPictureSync[kSubPictures] = {};
};

HRESULT Mpeg_ReadPci(CQzMpegReadStreamBuffer* b, MPEG_PCI_PACKET* pci);
HRESULT Mpeg_WritePci(CQzMpegWriteStreamBuffer* w, const MPEG_PCI_PACKET& pci);
HRESULT Mpeg_ReadDsi(CQzMpegReadStreamBuffer* b, MPEG_DSI_PACKET* dsi);
HRESULT Mpeg_WriteDsi(CQzMpegWriteStreamBuffer* w, const MPEG_DSI_PACKET& dsi);
