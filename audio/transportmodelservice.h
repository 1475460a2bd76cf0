// The transport's side of the model's transport service: its state, position,
// preview and the held suspension.
#pragma once

#include "model/services/transport.h"

IModelTransport* TransportClient_ModelService();
