// A virtual X display of its own for one test, and screenshots of windows.
//
// Starts "Xvfb -displayfd 3" (Xvfb picks a free display number and writes
// it to descriptor 3), so that tests running in parallel each have their
// own display; the server is ended by its process id when the object goes.
//
//   tvrtest::XDisplay x;
//   ASSERT_TRUE(x.ok());
//   tvrtest::EnvGuard vars;
//   vars.set("DISPLAY", x.name());
#pragma once

#include <string>
#include <sys/types.h>

namespace tvrtest {

class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  // ":N", empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// A screenshot read back: size and how many different colours it holds.
struct Screenshot {
  int width = 0, height = 0;
  int colours = 0;  // counted up to 1000
  bool ok() const { return width > 0 && height > 0; }
};

// Takes a screenshot of the X window (xwd | xwdtopnm), on the display of
// DISPLAY, keeps it as png_path (pnmtopng) and reads its size and colours.
Screenshot screenshot(unsigned long window, const std::string& png_path);

// Reads a binary PPM (P6) file.
Screenshot read_ppm(const std::string& path);

}  // namespace tvrtest
