// The launcher: the user chooses a workzone directory in the chooser; it is
// recorded in workzone.dat, published as TVRZONE and the program named on
// the command line (default startpanel, found along EXE) is started in it
// with "-z<workzone>". The launcher does not wait for it.
//
//   kit::Application app(argc, argv, kit::fltk::make_backend());
//   if (app.start() != kit::started) return -1;
//   return LauncherMain(app);
#pragma once

#include <string>

#include "gui/kit/kit.h"
#include "gui/zonelaunch/tvrdso.h"

constexpr int ZONE_CHOSEN = 20000;

// Resolves "?EXE/<name>" in place: 0 when found, else resolve_name's status.
int FindProgram(std::string& name);

// The invisible object that owns the directory service and receives its
// answer.
class LAUNCH_REQUESTOR : public kit::Object {
 public:
  explicit LAUNCH_REQUESTOR(std::string* chosen);
  ~LAUNCH_REQUESTOR() override;
  int handle_event(const kit::Event& event) override;
  ENHANCED_DSO* Dso() const { return dso_; }

 private:
  std::string* chosen_;
  kit::ErrorSystem* errors_;
  kit::ErrorSystem* before_;
  ENHANCED_DSO* dso_;
};

// 0 when a directory was accepted and the program started; -1 otherwise.
int LauncherMain(kit::Application& app);
