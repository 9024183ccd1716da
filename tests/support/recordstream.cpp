// A tool path file for tests of the pass writers.

#include "tests/support/recordstream.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "tests/support/files.h"

namespace tvrtest {

bool operator==(const Rec& a, const Rec& b) {
  return std::fabs(a.x - b.x) < 0.0005 && std::fabs(a.y - b.y) < 0.0005 &&
         std::fabs(a.z - b.z) < 0.0005 && a.code == b.code;
}

std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.z << ") " << r.code;
}

RecordStream::RecordStream() : path_(dir_.file("outil.res")) { reset(); }

void RecordStream::reset() {
  // The old stream is destroyed before the path is opened again. The assignment alone would run
  // open_stream first, leaving two streams on one file for a moment.
  stream_.reset();
  stream_ = open_stream(path_.c_str(), "w+");
}

std::string RecordStream::text() {
  // read_file goes by the path, so text still in the stdio buffer would be absent without this
  // flush.
  std::fflush(stream_->file());
  return read_file(path_);
}

std::vector<Rec> RecordStream::records() {
  std::vector<Rec> out;
  std::istringstream in(text());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream f(line);
    Rec r;
    // A short line still gives a record, with 0 for the values it lacks.
    f >> r.x >> r.y >> r.z >> r.code;
    out.push_back(r);
  }
  return out;
}

}  // namespace tvrtest
