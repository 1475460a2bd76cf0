// The CEA-708 caption of a service made from a CEA-608 caption: the 608
// record's markup made into 708 markup of one window (the pen its codes
// chose) and encoded for the service of its channel. A caption whose codes
// give no text deletes and hides the service's windows instead. The first
// caption a service carries starts with a reset of the service. No state;
// any thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "captions/cc608/cc608codec.h"

// The service index (service number - 1) a CEA-608 channel's derived
// captions go to: CC1 service 1, CC3 service 2, CC2 service 3, CC4 service
// 4; -1 for another channel.
int32_t CC708_DerivedServiceOf(uint32_t channel608);

// A new record (standard 1, mode 0, channel = the service index, start and
// display those of the 608 record) into *out. E_INVALIDARG for a null
// argument, a record that is not a CEA-608 caption of CC1 to CC4 or holds no
// pair; E_OUTOFMEMORY.
HRESULT CC708_DeriveFrom608(const CCLib::CaptionData* record608, bool firstOfService, CCLib::CaptionData** out);
