// The program-wide time-code format the rulers use when no project overrides it.
#pragma once

#include "framework/appprefs.h"

extern QZTIMESETTINGS App_TimeFormat;
