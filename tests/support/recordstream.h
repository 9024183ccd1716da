// A tool path file for tests of the pass writers: a text stream opened with
// the engine's own open_stream ("w+") in a scratch directory, whose lines
// are read back as bytes or as records.
//
//   tvrtest::RecordStream out;
//   write_link(out.stream(), ...);
//   EXPECT_EQ(out.records(), (std::vector<tvrtest::Rec>{{1, 2, 3, -1003}}));
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "zrough/nurbsbin.h"

namespace tvrtest {

// One record as read back: coordinates to the file's 3 decimals.
struct Rec {
  double x = 0, y = 0, z = 0;
  int code = 0;
};
// Equal when every coordinate is within 0.0005 (the file's last decimal).
bool operator==(const Rec& a, const Rec& b);
std::ostream& operator<<(std::ostream& os, const Rec& r);

// The marker record.
inline Rec marker() { return {99999.0, 99999.0, 99999.0, -1004}; }

class RecordStream {
 public:
  RecordStream();
  NbStream* stream() { return stream_.get(); }
  // Everything written so far, byte for byte.
  std::string text();
  // The lines written so far, each split into four values.
  std::vector<Rec> records();
  // Forgets what was written (the file starts again empty).
  void reset();

 private:
  TempDir dir_{"recordstream"};
  std::string path_;
  std::unique_ptr<NbStream> stream_;
};

}  // namespace tvrtest
