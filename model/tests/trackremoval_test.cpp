#include "model/tests/model_fixture.h"
