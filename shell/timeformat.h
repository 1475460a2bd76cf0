// The program-wide time-code format the rulers use when no project overrides it.
#pragma once

#include "shell/appprefs.h"

extern QZTIMESETTINGS App_TimeFormat;
