// Our layer of the kernel library: every kernel service in one include.
#pragma once

#include "kernel/qzcpu.h"
#include "kernel/qzdib.h"
#include "kernel/qzerrorhandler.h"
#include "kernel/qzexception.h"
#include "kernel/qzfileio.h"
#include "kernel/qzlang.h"
#include "kernel/qzlist.h"
#include "kernel/qzmetric.h"
#include "kernel/qzmixer.h"
#include "kernel/qzname.h"
#include "kernel/qzprintf.h"
#include "kernel/qzresult.h"
#include "kernel/qzsummary.h"
#include "kernel/qzuifont.h"
#include "kernel/qzxptheme.h"
#include "kernel/qzxspline.h"
