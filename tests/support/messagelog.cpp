// Capture of the library's warnings and traces in tests.
#include "tests/support/messagelog.h"

#include "foundation/tvrerr.h"

namespace tvrtest {

namespace {
std::vector<std::string>* active_warnings = nullptr;
std::vector<std::string>* active_traces = nullptr;

// The slots hold plain function pointers, which cannot carry an object, so the destination vector
// is reached through the file-level pointer.
void keep_warning(const char* text) {
  if (active_warnings) active_warnings->emplace_back(text ? text : "");
}
void keep_trace(const char* text) {
  if (active_traces) active_traces->emplace_back(text ? text : "");
}
}  // namespace

SinkCapture::SinkCapture(std::vector<std::string>* warnings, std::vector<std::string>* traces)
    : warnings_(warnings), traces_(traces) {
  if (warnings_) {
    outer_warnings_ = active_warnings;
    old_warning_ = err_warning_slot;
    // The vector is set before the slot, so keep_warning has its target once installed.
    active_warnings = warnings_;
    err_warning_slot = keep_warning;
  }
  if (traces_) {
    outer_traces_ = active_traces;
    old_trace_ = err_trace_slot;
    active_traces = traces_;
    err_trace_slot = keep_trace;
  }
}

// Each capture puts back what it found, so nested captures must end in reverse order; otherwise an
// outer vector could be reinstated after its capture has gone.
SinkCapture::~SinkCapture() {
  if (warnings_) {
    err_warning_slot = old_warning_;
    active_warnings = outer_warnings_;
  }
  if (traces_) {
    err_trace_slot = old_trace_;
    active_traces = outer_traces_;
  }
}

}  // namespace tvrtest
