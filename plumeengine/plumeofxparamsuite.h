// The OpenFX parameter suite, version 1: defining parameters on a
// descriptor, reading and writing an instance's values (static and at
// frame times), derivatives, integrals and keys, and the edit brackets that
// make one undo step of a plug-in's own edits.
#pragma once

#include "plumeengine/plumeofxapi.h"

const OfxParameterSuiteV1* PlumeOfx_ParameterSuite();
