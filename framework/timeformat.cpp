/*
 * Defines the one writable instance of the format, starting at 30000/1001, about 29.97.
 */
#include "framework/timeformat.h"

QZTIMESETTINGS App_TimeFormat = {8, 48000, 30000.0 / 1001.0, 120.0, 0, 4, 4, 0};
