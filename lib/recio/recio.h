// The record I/O layer of the numerical modules: units, transfers,
// formats, stop, pause and the command line.
#pragma once

#include "recio/format.h"
#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"
