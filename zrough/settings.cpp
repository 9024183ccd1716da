// Engine settings of the roughing run.

#include "zrough/settings.h"

namespace {
EngineSettings g_settings;
}

EngineSettings& engine_settings() { return g_settings; }

void reset_engine_settings() { g_settings = EngineSettings{}; }

float get_item7() { return g_settings.item7; }
