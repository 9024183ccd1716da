/*
 * Lets the user pick a directory, remembers it in workzone.dat and starts a program on it.
 * LAUNCH_REQUESTOR owns the chooser and writes an accepted path through a pointer into
 * LauncherMain's string, which stays empty when nothing was accepted. The save location and the
 * program are settled before the event loop runs, so a bad setup ends the launcher before the user
 * has chosen.
 */
#include "gui/zonelaunch/launcher.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

#include "foundation/expand.h"
#include "foundation/forfile.h"
#include "gui/common/strtable.h"
#include "platform/spawn.h"

namespace {

constexpr int kRoom = PATH_MAX + 2;

// The expansion of pattern, empty when it fails.
bool expand(const char* pattern, std::string& out) {
  // The expansion overwrites its input, so the pattern is copied into a buffer with room to grow.
  std::vector<char> buffer(kRoom);
  std::snprintf(buffer.data(), buffer.size(), "%s", pattern);
  if (expfile_c(buffer.data(), kRoom) != 0) return false;
  out = buffer.data();
  return true;
}

// Where workzone.dat is kept; false (with the text on stderr) when nowhere.
bool save_location(std::string& path) {
  const struct {
    const char* variable;
    const char* pattern;
  } levels[] = {
      {"$TVRUSER", "$TVRUSERS/$TVRUSER/workzone.dat"},
      {"$TVRGROUP", "$TVRGROUPS/$TVRGROUP/workzone.dat"},
      {"$TVRHOST", "$TVRHOSTS/$TVRHOST/workzone.dat"},
  };
  const char* pattern = "$TVRHOME/client/instsite/workzone.dat";
  for (const auto& l : levels) {
    std::string value;
    // The first variable with a value wins: with both $TVRUSER and $TVRHOST set, the user's file
    // is taken. With none set, the instsite file remains.
    if (expand(l.variable, value) && !value.empty()) {
      pattern = l.pattern;
      break;
    }
  }
  if (expand(pattern, path)) return true;
  struct stat st;
  // The fallback counts only if the file already exists as a writable regular file; the path above
  // is accepted as soon as it expands.
  if (expand("$TVRHOME/client/tvrconf/workzone.dat", path) && stat(path.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0)
    return true;
  std::fputs(
      "Could not find or access 'workzone.dat' file in your '?CFG' TALVOR configuration path, "
      "check your TVRHOME variable setting and $TVRHOME/client/tvrconf directory write "
      "permissions.",
      stderr);
  return false;
}

}  // namespace

int FindProgram(std::string& name) {
  std::vector<char> buffer(kRoom);
  std::snprintf(buffer.data(), buffer.size(), "?EXE/%s", name.c_str());
  const int status = resolve_name(buffer.data(), kRoom);
  // Written back even on failure, which is why LauncherMain keeps base for its error message.
  name = buffer.data();
  return status;
}

LAUNCH_REQUESTOR::LAUNCH_REQUESTOR(std::string* chosen)
    : kit::Object(0, 0, 0, 0), chosen_(chosen) {
  errors_ = new kit::ErrorSystem;
  // The previous error system is kept for the destructor, which deletes the chooser first and puts
  // the old system back before deleting this one, so the installed system is never a deleted
  // object.
  before_ = kit::set_error_system(errors_);
  dso_ = new ENHANCED_DSO(nullptr);
  DSO_REQUEST r;
  r.requestor = this;
  r.answer_event = ZONE_CHOSEN;
  r.mode = DIRECTORY_OLD;
  r.button_flags = BTN_STARTUP | BTN_PREVIOUS;
  std::vector<char> here(kRoom);
  CurrentDirectory(here.data(), kRoom);
  r.path = here.data();
  dso_->Show(&r);
}

LAUNCH_REQUESTOR::~LAUNCH_REQUESTOR() {
  delete dso_;
  kit::set_error_system(before_);
  delete errors_;
}

int LAUNCH_REQUESTOR::handle_event(const kit::Event& event) {
  if (event.code != ZONE_CHOSEN) return kit::Object::handle_event(event);
  // The path is taken from the chooser's request; the event only tells by its value whether there
  // is one.
  const std::string& path = dso_->Request().path;
  if (event.value != 0 && !path.empty()) {
    *chosen_ = path;
    return ZONE_CHOSEN;
  }
  kit::error_system()->reportf("%s :No good!!", path.c_str());
  return -1;
}

int LauncherMain(kit::Application& app) {
  const std::vector<std::string>& args = app.args();
  const std::string base = args.size() > 1 ? args[1] : "startpanel";

  std::string save_path;
  if (!save_location(save_path)) return -1;

  // Declared before the requestor, which holds a pointer to it and is destroyed first.
  std::string chosen;
  LAUNCH_REQUESTOR requestor(&chosen);

  std::string program = base;
  if (FindProgram(program) != 0) {
    kit::error_system()->reportf(
        "Executable file '%s' not found.\n Check your ?EXE environment variable setting",
        base.c_str());
    return -1;
  }

  app.run();

  if (chosen.empty()) return -1;
  std::string workzone = chosen;
  // One trailing separator dropped, but "/" stays "/".
  if (workzone.size() > 1 && workzone.back() == '/') workzone.pop_back();

  // If the file cannot be opened, the choice is not remembered but the program still starts.
  if (std::FILE* f = std::fopen(save_path.c_str(), "w")) {
    std::fprintf(f, "%s\n", workzone.c_str());
    std::fclose(f);
  }
  // Set before the start so that the new program can inherit it. Choosing "/work/" gives "/work"
  // here and "-z/work" as the argument.
  setenv("TVRZONE", workzone.c_str(), 1);

  std::string reason;
  if (platform::start_program(program, {program, "-z" + workzone}, &reason) != 0) {
    kit::error_system()->reportf("Could not start '%s': %s", program.c_str(), reason.c_str());
    return -1;
  }
  return 0;
}
