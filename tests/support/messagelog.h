// Capture of the library's warnings and traces (err_warning_slot,
// err_trace_slot) in tests.
#pragma once

#include <string>
#include <vector>

namespace tvrtest {

// While the object lives, the texts of the library's warnings are appended
// to *warnings and, when traces is given, those of its traces to *traces
// (a null text as ""); a sink without a vector is left alone. The previous
// sinks are restored afterwards. Captures may nest: the latest one takes
// the texts until it goes away.
class SinkCapture {
 public:
  explicit SinkCapture(std::vector<std::string>* warnings, std::vector<std::string>* traces = nullptr);
  ~SinkCapture();
  SinkCapture(const SinkCapture&) = delete;
  SinkCapture& operator=(const SinkCapture&) = delete;

 private:
  std::vector<std::string>* warnings_;
  std::vector<std::string>* traces_;
  std::vector<std::string>* outer_warnings_ = nullptr;
  std::vector<std::string>* outer_traces_ = nullptr;
  void (*old_warning_)(const char*) = nullptr;
  void (*old_trace_)(const char*) = nullptr;
};

// Takes the library's warnings while the object lives, keeping their texts
// in order; the previous sink is restored afterwards.
class WarningLog {
 public:
  WarningLog() = default;
  WarningLog(const WarningLog&) = delete;
  WarningLog& operator=(const WarningLog&) = delete;
  const std::vector<std::string>& texts() const { return texts_; }
  void clear() { texts_.clear(); }

 private:
  std::vector<std::string> texts_;
  SinkCapture capture_{&texts_};
};

}  // namespace tvrtest
