// The positional-audio layer: a small object model of a root, devices, buffers and a
// listener, rendered by OpenAL Soft. Every call reports success or failure; nothing here
// throws. A failure names the layer's operation, and the OpenAL function in its reason.
#pragma once

#include "audio_device.h"
#include "audio_listener.h"
#include "audio_source.h"
#include "audio_types.h"
#include "live_objects.h"
#include "status.h"
