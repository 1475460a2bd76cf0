// The program's side of the open list (interchange/open/openlisthost.h).
#pragma once

#include "interchange/open/openlisthost.h"

IOpenListHost* OpenListHost_Service();
