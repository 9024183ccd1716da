// The directory chooser and the enhanced directory service on a fixture
// tree (upper case, a blank, README, a FIFO): navigation, the scanned tree,
// clicks, the current directory restored, the refusal rules, the previous
// choices, workzone names, texts without the message file and the buttons.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/zonelaunch/basicdso.h"
#include "gui/zonelaunch/tvrdso.h"
#include "tests/support/configenv.h"
#include "tests/support/files.h"
#include "tests/support/scriptkit.h"

namespace fs = std::filesystem;

namespace {

// The current directory belongs to the whole process and the chooser moves it, so the tests
// compare it before, during and after.
std::string cwd() { return fs::current_path().string(); }

// Receives the chooser's answers and notes where the process stood then.
struct Requestor : kit::Object {
  Requestor() : kit::Object(0, 0, 0, 0) {}
  // The note is the event's code followed by its text, or by "(none)" when the value is zero; a
  // cancelled chooser answers that way. The directory is noted during the call because the chooser
  // may have moved again by the time the test looks.
  int handle_event(const kit::Event& e) override {
    answers.push_back(std::to_string(e.code) + (e.value ? " " + e.text : " (none)"));
    where.push_back(cwd());
    // The test sets this to -1 to play a requestor that refuses the answer.
    return result;
  }
  std::vector<std::string> answers, where;
  int result = 0;
};

// Notes every error report.
struct Errors : kit::ErrorSystem {
  // Collecting the texts lets the refusal checks compare the exact messages.
  int report(const std::string& text) override {
    texts.push_back(text);
    return 0;
  }
  std::vector<std::string> texts;
};

class Chooser : public ::testing::Test {
 protected:
  Chooser()
      : env_("chooser", {"TVRHOME", "ENVPATH", "TXTPATH", "ENHANCEDSO", "BLOCKDSO", "TVRLANG"}),
        start_(cwd()) {
    setenv("TVRHOME", TVR_SOURCE_DIR "/install", 1);
    fs::create_directories(env_.root() / "notxt");
    setenv("TXTPATH", (env_.root() / "notxt").c_str(), 1);  // no message file: every text its key
    // current_path() gives paths with links resolved. If the temporary directory lies behind a
    // symbolic link, an unresolved root would not match them.
    root_ = fs::canonical(env_.root()).string() + "/tree";
    fs::create_directories(root_ + "/Upper/inner");
    fs::create_directories(root_ + "/with blank");
    fs::create_directories(root_ + "/alpha");
    tvrtest::write_file(root_ + "/README", "x");
    tvrtest::write_file(root_ + "/notes.txt", "x");
    // A FIFO exists but is neither a regular file nor a directory, which the refusal rules and the
    // file list treat separately.
    mkfifo((root_ + "/pipe").c_str(), 0600);
    // The previous error system is kept, because the kit holds a pointer to a member of this
    // fixture from here on.
    before_ = kit::set_error_system(&errors_);
  }
  ~Chooser() override {
    // This runs while errors_ is still alive, so the kit is not left pointing at a destroyed
    // object.
    kit::set_error_system(before_);
    // The process leaves the fixture tree before the members are destroyed.
    fs::current_path(start_);
  }

  tvrtest::ConfigEnv env_;
  // Taken when the fixture is built, before any chooser has moved the process.
  std::string start_;
  std::string root_;
  Errors errors_;
  kit::ErrorSystem* before_;
};

TEST_F(Chooser, NavigateResults) {
  struct Case {
    int mode;
    std::string text;
    // 0 where the text settles a directory choice, 1 where it only moves the chooser or changes
    // the filter. The same "/Upper" gives 0 in directories mode and 1 in files mode.
    int result;
    std::string dir;        // current directory afterwards, under the tree
    std::string selection;  // under the tree unless it starts with '.'
    const char* filter;
  };
  const Case cases[] = {
      {DSO_MODE_DIRECTORIES, "/Upper", 0, "/Upper", "/Upper/", "*.*"},
      {DSO_MODE_FILES, "/Upper", 1, "/Upper", "/Upper/", "*.*"},
      {DSO_MODE_FILES, "*.txt", 1, "", "/", "*.txt"},
      {DSO_MODE_DIRECTORIES, "/Upper/missing/leaf", 1, "/Upper", "/Upper/", "*.*"},
      {DSO_MODE_DIRECTORIES, "/Upper/newname", 0, "/Upper", "/Upper/newname", "*.*"},
      {DSO_MODE_DIRECTORIES, "/with blank", 0, "/with blank", "/with blank/", "*.*"},
      {DSO_MODE_DIRECTORIES, "./Upper", 0, "/Upper", "./Upper", "*.*"},
      {DSO_MODE_DIRECTORIES, "/upper", 0, "", "/upper", "*.*"},  // case matters: another name
  };
  for (const Case& c : cases) {
    // The row before has moved the process, so each one starts again from the root of the tree.
    fs::current_path(root_);
    DIRECTORY_SERVICE s;
    s.SetMode(c.mode);
    // Only texts that begin with a slash are placed under the tree. "./Upper" and "*.txt" go in as
    // typed and depend on the current directory.
    const std::string text = c.text[0] == '/' ? root_ + c.text : c.text;
    EXPECT_EQ(s.Navigate(text), c.result) << c.text;
    // An unknown last name is kept, so "/Upper/newname" stays in the selection while the chooser
    // goes to "/Upper". With two unknown levels, as in "/Upper/missing/leaf", the rest is dropped
    // and the selection falls back to "/Upper/".
    EXPECT_EQ(s.CurrentPath(), root_ + c.dir) << c.text;
    EXPECT_EQ(cwd(), root_ + c.dir) << c.text;
    EXPECT_EQ(s.SelectionText(), c.selection[0] == '.' ? c.selection : root_ + c.selection) << c.text;
    EXPECT_EQ(s.FilterText(), c.filter) << c.text;
  }
}

TEST_F(Chooser, TheScannedTreeAndFiles) {
  fs::current_path(root_);
  DIRECTORY_SERVICE s;
  std::vector<bool> waiting;
  // The formatter doubles as a probe: it runs while the tree is being filled, so it can note
  // whether the wait cursor is up. The star it adds shows which rows got their text from it.
  s.SetNameFormatter([&](const std::string& p) {
    waiting.push_back(kit::WaitCursor::shown());
    return p.substr(p.rfind('/', p.size() - 2) + 1) + "*";
  });
  s.SetMode(DSO_MODE_FILES);
  s.Navigate(root_);
  // The last two path items, then the subdirectories in the kit's order.
  std::vector<std::string> items;
  for (kit::Object* o : s.directory_list->children()) {
    auto* i = kit::as<DSO_ITEM>(o);
    items.push_back(i->text() + " " + std::to_string(i->indent()) + " " +
                    std::to_string(i->type()) + " " + i->path());
  }
  // The root has one slash per level: "/tmp/x/tree" has three. That makes depth + 1 path rows,
  // counting "/", and then the three subdirectories, one step further in.
  const int depth = static_cast<int>(std::count(root_.begin(), root_.end(), '/'));
  // Stops the test here when rows are missing, as the lines below index from both ends.
  ASSERT_EQ(items.size(), static_cast<std::size_t>(depth + 1 + 3));
  EXPECT_EQ(items[0], "/ 0 1 /");
  // Directories are sorted without regard to case, "alpha" before "Upper", while the files further
  // down have "README" before "notes.txt". The number after the indent is the row's type: 1 for
  // "/", 2 for the directory on the path and 3 for subdirectories.
  EXPECT_EQ(std::vector<std::string>(items.end() - 4, items.end()),
            (std::vector<std::string>{
                "tree/* " + std::to_string(depth) + " 2 " + root_ + "/",
                "alpha/* " + std::to_string(depth + 1) + " 3 " + root_ + "/alpha/",
                "Upper/* " + std::to_string(depth + 1) + " 3 " + root_ + "/Upper/",
                "with blank/* " + std::to_string(depth + 1) + " 3 " + root_ + "/with blank/",
            }));
  EXPECT_EQ(s.directory_list->current_item()->text(), "tree/*");
  // An empty list would pass the all_of check below without showing anything.
  EXPECT_FALSE(waiting.empty());
  EXPECT_TRUE(std::all_of(waiting.begin(), waiting.end(), [](bool b) { return b; }));
  EXPECT_FALSE(kit::WaitCursor::shown());

  // Files: "*.*" lists every entry that is no directory, README included.
  std::vector<std::string> files;
  for (kit::Object* o : s.file_list->children()) files.push_back(o->text());
  EXPECT_EQ(files, (std::vector<std::string>{"README", "notes.txt", "pipe"}));
  // Changing the filter refills the list at once; no new Navigate is needed.
  s.SetFilter("*.txt");
  files.clear();
  for (kit::Object* o : s.file_list->children()) files.push_back(o->text());
  EXPECT_EQ(files, std::vector<std::string>{"notes.txt"});
  // Directories mode lists no files.
  s.SetMode(DSO_MODE_DIRECTORIES);
  EXPECT_TRUE(s.file_list->children().empty());
}

TEST_F(Chooser, ClicksSendStoredPathsUnlessBlocked) {
  for (bool blocked : {false, true}) {
    // Show notes where the process stands in order to return there, so both rounds begin at the
    // same place.
    fs::current_path(start_);
    // The script does not act until run() below, when the chooser is already on the screen.
    tvrtest::ScriptedApp run({"t"}, "click with blank\ndump\nclick Cancel\n");
    auto* s = new DIRECTORY_SERVICE;
    s->navigate_by_click = !blocked;
    Requestor req;
    s->SetRequestor(&req);
    // The mode and the path are set before Show, so the dialog opens on the fixture tree with the
    // row that the script clicks.
    s->SetMode(DSO_MODE_DIRECTORIES);
    s->SetPath(root_.c_str());
    s->Show();
    run.app().run();
    const std::string seen = run.output();
    if (blocked) {
      // A blocked click leaves the field at the directory that was shown before it.
      EXPECT_NE(seen.find("StringField \"" + root_ + "/\""), std::string::npos) << seen;
    } else {
      EXPECT_NE(seen.find("StringField \"" + root_ + "/with blank/\""), std::string::npos) << seen;
    }
    // Cancel: the answer without a path, the process back where it was.
    EXPECT_EQ(req.answers, std::vector<std::string>{"-6004 (none)"});
    EXPECT_EQ(cwd(), start_);
    // The chooser goes while the application and the requestor still exist.
    delete s;
  }
}

TEST_F(Chooser, AnswersRestoreTheDirectoryAndJoinRelativeNames) {
  fs::current_path(start_);
  tvrtest::ScriptedApp run({"t"}, "");
  DIRECTORY_SERVICE s;
  Requestor req;
  s.SetRequestor(&req);
  s.SetMode(DSO_MODE_DIRECTORIES);
  s.SetPath((root_ + "/Upper").c_str());
  s.Show();
  EXPECT_EQ(cwd(), root_ + "/Upper");
  s.selection->set_text("inner");  // relative: joined to the chooser's directory
  // Events are handed over directly, without the main loop, so each answer has arrived by the time
  // the call returns.
  s.handle_event(kit::Event(DSO_OK));
  s.selection->set_text(root_ + "/alpha");  // absolute: as typed
  s.handle_event(kit::Event(DSO_OK));
  s.selection->set_text("");  // empty: only navigates
  s.handle_event(kit::Event(DSO_OK));
  EXPECT_EQ(req.answers, (std::vector<std::string>{"-6004 " + root_ + "/Upper/inner",
                                                    "-6004 " + root_ + "/alpha"}));
  // Both answers were received in the directory where the program stood before Show. The chooser
  // steps back for the call and then returns to its own, as the next check shows.
  EXPECT_EQ(req.where, (std::vector<std::string>{start_, start_}));
  EXPECT_EQ(cwd(), root_ + "/Upper");
  // A refused answer (-1) makes the chooser navigate to it.
  req.result = -1;
  s.selection->set_text(root_ + "/alpha");
  s.handle_event(kit::Event(DSO_OK));
  EXPECT_EQ(s.CurrentPath(), root_ + "/alpha");
  // Removing the window ends the chooser's hold on the current directory. It also has to happen
  // before the local object is destroyed.
  run.app().window_manager().remove(&s);
  EXPECT_EQ(cwd(), start_);
}

TEST_F(Chooser, RefusalRules) {
  const std::string file = root_ + "/README";
  const std::string dir = root_ + "/alpha";
  const std::string fifo = root_ + "/pipe";
  const std::string missing = root_ + "/nothing";
  // This path does not exist either; it differs from the one above in having a blank, which
  // matters where a new name would be accepted.
  const std::string blank = root_ + "/no thing";
  struct Case {
    int mode;
    const char* missing;
    const char* blank;
    const char* file;
    const char* dir;
    const char* fifo;
  };  // "": accepted
  // Modes 1 to 3 are about files and 4 to 6 about directories; in each group the first wants an
  // existing entry, the second a new one and the third takes both. A blank is refused only as a
  // new name, so modes 1 and 4 report it as not found. The FIFO counts as existing in mode 2 but
  // is invalid in mode 3.
  const Case cases[] = {
      {1, "ERROR_FILE_NOT_FOUND", "ERROR_FILE_NOT_FOUND", "", "ERROR_FILE_IS_DIRECTORY",
       "ERROR_FILE_NOT_FOUND"},
      {2, "", "ERROR_FILE_INVALID", "ERROR_FILE_AREADY_EXISTS", "ERROR_FILE_IS_DIRECTORY",
       "ERROR_FILE_AREADY_EXISTS"},
      {3, "", "ERROR_FILE_INVALID", "", "ERROR_FILE_IS_DIRECTORY", "ERROR_FILE_INVALID"},
      {4, "ERROR_DIRECTORY_NOT_FOUND", "ERROR_DIRECTORY_NOT_FOUND", "ERROR_DIRECTORY_IS_FILE", "",
       "ERROR_DIRECTORY_IS_NOT_DIRECTORY"},
      {5, "", "ERROR_DIRECTORY_INVALID", "ERROR_DIRECTORY_IS_FILE",
       "ERROR_DIRECTORY_AREADY_EXISTS", "ERROR_DIRECTORY_INVALID"},
      {6, "", "ERROR_DIRECTORY_INVALID", "ERROR_DIRECTORY_IS_FILE", "", "ERROR_DIRECTORY_INVALID"},
  };
  tvrtest::ScriptedApp run({"t"}, "");
  for (const Case& c : cases) {
    const std::pair<std::string, const char*> answers[] = {
        {missing, c.missing}, {blank, c.blank}, {file, c.file}, {dir, c.dir}, {fifo, c.fifo}};
    for (const auto& [path, key] : answers) {
      // A new object for each path keeps an earlier answer or refusal from affecting the next.
      ENHANCED_DSO dso;
      Requestor req;
      DSO_REQUEST r;
      r.requestor = &req;
      r.answer_event = 777;
      r.mode = c.mode;
      dso.SetRequest(&r);
      errors_.texts.clear();
      // The service answers with the negated service mode as the code, and the value set below
      // marks the text as a real path, not a cancel.
      kit::Event e(-ENHANCED_DSO::ServiceMode(c.mode), nullptr, path);
      e.value = 1;
      const int got = dso.handle_event(e);
      const std::string what = std::to_string(c.mode) + " " + path;
      if (*key != 0) {
        // The -1 is what tells the chooser to stay open and go to the refused path.
        EXPECT_EQ(got, -1) << what;
        EXPECT_EQ(errors_.texts, std::vector<std::string>{"'" + path + "' - " + key}) << what;
        EXPECT_TRUE(req.answers.empty()) << what;
      } else {
        EXPECT_EQ(got, 0) << what;
        EXPECT_TRUE(errors_.texts.empty()) << what;
        // Accepted directories end with '/'.
        EXPECT_EQ(req.answers, std::vector<std::string>{"777 " + path + (c.mode >= 4 ? "/" : "")})
            << what;
      }
    }
  }
  // 3 stands for a directory, with or without a closing slash. The empty path gives 1.
  EXPECT_EQ(ENHANCED_DSO::ClassifyPath("/"), 3);
  EXPECT_EQ(ENHANCED_DSO::ClassifyPath(dir + "/"), 3);
  EXPECT_EQ(ENHANCED_DSO::ClassifyPath(""), 1);
  EXPECT_FALSE(HasWhiteSpace(nullptr));
  EXPECT_TRUE(HasWhiteSpace("a\tb"));
}

TEST_F(Chooser, PreviousChoicesTextsAndButtons) {
  tvrtest::ScriptedApp run({"t"}, "");
  ENHANCED_DSO dso;  // the first of the process: the previous choices start empty
  EXPECT_TRUE(ENHANCED_DSO::Previous().empty());
  // The newest comes first, a repeated path keeps its place, and the list holds four. After "/b/",
  // "/a/" the second "/a/" changes nothing; "/c/" and "/d/" fill the list, and "/e/" pushes "/a/"
  // out.
  for (const char* p : {"/a/", "/b/", "/a/", "/c/", "/d/", "/e/"})
    ENHANCED_DSO::RememberPrevious(p);
  EXPECT_EQ(ENHANCED_DSO::Previous(), (std::vector<std::string>{"/e/", "/d/", "/c/", "/b/"}));

  // Without the message file every text is its key.
  EXPECT_EQ(*ENHANCED_DSO::Text("OK"), "OK");
  // With false the caller learns that the text is missing instead of getting the key back.
  EXPECT_FALSE(ENHANCED_DSO::Text("OK", false).has_value());
  EXPECT_EQ(dso.Service()->ok->text(), "OK");
  EXPECT_EQ(dso.Service()->show_files->text(), "EXPAND");

  // Flags 3: the startup and previous buttons, at 0 and 13 (moved in by one cell in the bar).
  Requestor req;
  DSO_REQUEST r;
  r.requestor = &req;
  r.mode = DIRECTORY_OLD;
  r.button_flags = BTN_STARTUP | BTN_PREVIOUS;
  r.path = root_;
  dso.Show(&r);
  std::vector<std::string> bar;
  // Regions are in tenths of a cell, so the left edges are divided by 10.
  for (kit::Object* b : dso.Service()->button_bar->children())
    bar.push_back(b->text() + " " + std::to_string(b->region().left / 10));
  EXPECT_EQ(bar, (std::vector<std::string>{"BTN_STARTUP 1", "BTN_PREVIOUS 14"}));
  // Buttons are indexed in the order shown, so the previous choices come second here. The four
  // entries are those remembered above.
  EXPECT_EQ(dso.Buttons()[1]->ItemCount(), 4);
  EXPECT_EQ(dso.Service()->title(), "DIRECTORY_OLD");
  // The window manager must let go of the window before dso, a local object, is destroyed.
  run.app().window_manager().remove(dso.Service());
}

TEST_F(Chooser, SwitchesAndAPickFromTheDropDownList) {
  tvrtest::ScriptedApp run({"t"}, "");
  fs::create_directories(root_ + "/alpha");
  tvrtest::write_file(root_ + "/alpha/workzone.txt", "Workzone\nFirst part\n");
  setenv("ENHANCEDSO", "1", 1);
  // Set before the object is made, because the check right after the constructor already expects
  // clicks to be blocked.
  setenv("BLOCKDSO", "", 1);  // defined, even empty
  ENHANCED_DSO dso;
  EXPECT_FALSE(dso.Service()->navigate_by_click);
  Requestor req;
  DSO_REQUEST r;
  r.requestor = &req;
  r.mode = DIRECTORY_OLD;
  r.button_flags = BTN_PREVIOUS;
  r.path = root_;
  // Both choices go in before Show, which fills the drop-down list.
  ENHANCED_DSO::RememberPrevious(root_ + "/alpha/");
  ENHANCED_DSO::RememberPrevious(root_ + "/Upper/");
  dso.Show(&r);
  // The workzone names in the tree.
  bool described = false;
  for (kit::Object* o : dso.Service()->directory_list->children())
    described = described || o->text() == "alpha (First part...)";
  EXPECT_TRUE(described);
  // A directory picked from a list of two: entered, then accepted at once.
  DROP_DOWN_BUTTON* previous = dso.Buttons()[0];
  ASSERT_NE(previous, nullptr);
  kit::List* list = previous->List()->VtList();
  // The count holds only if nothing was remembered earlier in this process, as the list of choices
  // is shared by all objects. The newest choice comes first, so index 2 is "alpha".
  ASSERT_EQ(list->children().size(), 3u);  // the title line and the two choices
  list->set_current(list->children()[2]);
  // Emptied so that the events counted below are those of the pick alone.
  run.app().event_manager().queue().clear();
  dso.DropDownPicked(previous);
  const auto& q = run.app().event_manager().queue().events();
  ASSERT_EQ(q.size(), 2u);
  // The order matters: the path has to be entered before the OK that accepts it.
  EXPECT_EQ(q[0].code, DSO_SELECTION_ENTERED);
  EXPECT_EQ(q[0].text, root_ + "/alpha/");
  EXPECT_EQ(q[1].code, DSO_OK);
  // The title line picks nothing.
  run.app().event_manager().queue().clear();
  list->set_current(list->children()[0]);
  dso.DropDownPicked(previous);
  EXPECT_TRUE(run.app().event_manager().queue().empty());
  run.app().window_manager().remove(dso.Service());
}

TEST_F(Chooser, WorkzoneNames) {
  const std::string z = root_ + "/zones";
  struct Case {
    std::string name;
    const char* text;  // workzone.txt, null: none
    std::string want;
  };
  const std::string long_name(60, 'n');
  const std::string forty(40, 'f');
  // The first line of the file picks the brackets: "Series" gives square ones, "Workzone" round
  // ones, each around the second line. Anything else, even "series" in lower case, puts the first
  // line itself in braces. The description is cut to fit: 40 letters, " (", three letters and
  // "...)" make 49. A name of 60 letters is cut to 50 and has no description.
  const Case cases[] = {
      {"z1", "Series\nThe series\n", "z1 [The series...]"},
      {"z2", "Workzone\nMould half\n", "z2 (Mould half...)"},
      {"z3", "free text\nsecond\n", "z3 {free text...}"},
      {"z4", "series\nlower\n", "z4 {series...}"},
      {"z5", nullptr, "z5"},
      {forty, "Workzone\nabcdefgh\n", forty + " (abc...)"},
      {long_name, "Series\nx\n", std::string(50, 'n')},
  };
  for (const Case& c : cases) {
    fs::create_directories(z + "/" + c.name);
    // A null text leaves the directory without the file, and the bare name is shown.
    if (c.text) tvrtest::write_file(z + "/" + c.name + "/workzone.txt", c.text);
    const std::string shown = WorkzoneName(z + "/" + c.name + "/");
    EXPECT_EQ(shown, c.want) << c.name;
    EXPECT_LE(shown.size(), 50u) << c.name;
  }
  // Neither path has a last component to show, so both come back unchanged.
  EXPECT_EQ(WorkzoneName(""), "");
  EXPECT_EQ(WorkzoneName("/"), "/");
}

}  // namespace
