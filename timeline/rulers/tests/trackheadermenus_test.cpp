#include "timeline/rulers/trackheadermenus.h"
