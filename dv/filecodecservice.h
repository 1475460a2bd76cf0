// The DV codec as the file readers use it (kernel/fileio/dvcodecservice.h).
#pragma once

#include "kernel/fileio/dvcodecservice.h"

IQzDVCodecService* DV_FileCodecService();
