// The whole window kit: include this one header.
#pragma once

#include "gui/kit/app.h"
#include "gui/kit/bitmap.h"
#include "gui/kit/event.h"
#include "gui/kit/geometry.h"
#include "gui/kit/match.h"
#include "gui/kit/object.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window.h"
