/*
 * Shows a directory chooser for a request and passes on the answers that fit the request's mode.
 * Show copies the request into the chooser, and the chooser's answer returns as an event to
 * handle_event, which classifies the path, refuses it with a message or forwards it to the
 * requestor. A pick from a drop-down button is queued for the chooser as if it had been entered
 * there, so it goes through the same check. The history of accepted directories, the message group
 * and the fallback error reporter are shared by all objects of the class.
 */
#include "gui/zonelaunch/tvrdso.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "foundation/environ.h"
#include "gui/common/strtable.h"
#include "gui/common/txtaccess.h"

namespace {

// Number of live ENHANCED_DSO objects. The history is cleared when it falls to zero, so earlier
// picks last only while at least one object exists.
int g_services = 0;
// Newest first, without duplicates, at most four entries; RememberPrevious keeps these rules.
std::vector<std::string> g_previous;
kit::ErrorSystem* g_own_errors = nullptr;
int g_own_error_users = 0;
// A failed search is remembered as well, so the message file is not loaded again for every text.
int g_group_state = 0;  // 0 not looked for, 1 missing, 2 found
int g_group = -1;

const char* mode_key(int mode) {
  switch (mode) {
    case FILE_OLD: return "FILE_OLD";
    case FILE_NEW: return "FILE_NEW";
    case FILE_ANY: return "FILE_ANY";
    case DIRECTORY_OLD: return "DIRECTORY_OLD";
    case DIRECTORY_NEW: return "DIRECTORY_NEW";
    case DIRECTORY_ANY: return "DIRECTORY_ANY";
    default: return "FILE_ANY";
  }
}

// The refusal key for an answer, none when it is accepted.
const char* refusal(int mode, int status, bool blank) {
  // status is a ClassifyPath code. The keys are looked up exactly as spelled here, so a changed
  // spelling must be changed in the message file too, or the user sees the bare key.
  switch (mode) {
    case FILE_OLD:
      if (status == 3) return "ERROR_FILE_IS_DIRECTORY";
      if (status != 2) return "ERROR_FILE_NOT_FOUND";
      return nullptr;
    case FILE_NEW:
      if (status == 3) return "ERROR_FILE_IS_DIRECTORY";
      if (status != 1) return "ERROR_FILE_AREADY_EXISTS";
      if (blank) return "ERROR_FILE_INVALID";
      return nullptr;
    case FILE_ANY:
      if (status == 3) return "ERROR_FILE_IS_DIRECTORY";
      if (status != 1 && status != 2) return "ERROR_FILE_INVALID";
      if (blank) return "ERROR_FILE_INVALID";
      return nullptr;
    // White space is not tested here: a directory that already exists is accepted whatever its
    // name.
    case DIRECTORY_OLD:
      if (status == 2) return "ERROR_DIRECTORY_IS_FILE";
      if (status == 1) return "ERROR_DIRECTORY_NOT_FOUND";
      if (status != 3) return "ERROR_DIRECTORY_IS_NOT_DIRECTORY";
      return nullptr;
    // Only status 1 without white space gets through; 2, 3 and 4 each end in a refusal.
    case DIRECTORY_NEW:
      if (status == 1 && blank) return "ERROR_DIRECTORY_INVALID";
      if (status == 2) return "ERROR_DIRECTORY_IS_FILE";
      if (status == 3) return "ERROR_DIRECTORY_AREADY_EXISTS";
      if (status == 4) return "ERROR_DIRECTORY_INVALID";
      return nullptr;
    case DIRECTORY_ANY:
      if (status == 2) return "ERROR_DIRECTORY_IS_FILE";
      if (status != 1 && status != 3) return "ERROR_DIRECTORY_INVALID";
      if (blank) return "ERROR_DIRECTORY_INVALID";
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

bool HasWhiteSpace(const char* text) {
  if (text == nullptr) return false;
  // The cast matters: isspace is undefined for negative values, which a plain char above 127 can
  // give.
  for (const char* p = text; *p != 0; ++p)
    if (std::isspace(static_cast<unsigned char>(*p))) return true;
  return false;
}

std::array<std::optional<std::string>, 4>& ENHANCED_DSO::PredefinedLists() {
  // Index 0 is STARTUP, 1 SURFACE, 2 BLOCK and 3 GAMME. CreateButtons reads the lists, so they
  // must be filled before Show.
  static std::array<std::optional<std::string>, 4> lists;
  return lists;
}

ENHANCED_DSO::ENHANCED_DSO(const DSO_REQUEST* request) : kit::Object(0, 0, 0, 0) {
  if (g_services == 0) g_previous.clear();
  service_ = new DIRECTORY_SERVICE;
  ++g_services;
  // Only a default: a formatter in the request replaces it in Show.
  if (getvar("ENHANCEDSO") != nullptr) service_->SetNameFormatter(WorkzoneName);
  if (getvar("BLOCKDSO") != nullptr) service_->navigate_by_click = false;
  service_->SetRequestor(this);
  SetRequest(request);
  // Id 6013 is missing here because its text depends on the mode; Show sets it.
  const struct {
    int id;
    const char* key;
  } captions[] = {{6007, "DIRECTORIES"}, {6008, "FILES"}, {6009, "DRIVES"}, {6010, "EXPAND"},
                  {6011, "FILTER"},      {6012, "SELECTION"}, {6014, "OK"}, {6015, "CANCEL"}};
  for (const auto& c : captions) service_->SetText(c.id, *Text(c.key));
}

ENHANCED_DSO::~ENHANCED_DSO() {
  // The buttons go first because DeleteButtons still needs service_ to detach them. The window
  // manager must then drop the chooser before it is freed, or it would hold a dangling pointer.
  DeleteButtons();
  if (kit::WindowManager* wm = kit::window_manager()) wm->remove(service_);
  delete service_;
  if (--g_services == 0) g_previous.clear();
  if (g_own_errors != nullptr && --g_own_error_users == 0) {
    delete g_own_errors;
    g_own_errors = nullptr;
  }
}

void ENHANCED_DSO::SetRequest(const DSO_REQUEST* request) {
  if (request != nullptr) {
    request_ = *request;
  } else {
    request_.requestor = nullptr;
    request_.answer_event = -2;
    request_.mode = 0;
    request_.button_flags = 0;
    request_.filter_list.clear();
    request_.path.clear();
  }
}

int ENHANCED_DSO::ServiceMode(int mode) {
  if (mode >= 1 && mode <= 3) return DSO_MODE_FILES;
  if (mode >= 4 && mode <= 6) return DSO_MODE_DIRECTORIES;
  return mode;
}

std::optional<std::string> ENHANCED_DSO::Text(const char* key, bool fallback) {
  if (g_group_state == 0) {
    g_group = txt_section("DIRECTORY_SERVICE");
    // A group that is already loaded is used as it is; the file is read only when the first search
    // fails.
    if (g_group < 0 && load_txtdb("tvrdso.$TVRLANG", "?TXT") == 0)
      g_group = txt_section("DIRECTORY_SERVICE");
    g_group_state = g_group >= 0 ? 2 : 1;
  }
  if (g_group_state == 2) {
    if (const char* v = txt_value_i(g_group, key)) return std::string(v);
  }
  if (fallback) return std::string(key);
  return std::nullopt;
}

int ENHANCED_DSO::ClassifyPath(const std::string& path) {
  std::string p = path;
  // Without this a regular file given as "name/" would fail in stat and count as missing. The root
  // "/" is left alone. stat follows links, so a link to a directory gives 3.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (p.empty() || stat(p.c_str(), &st) != 0) return 1;
  if (S_ISREG(st.st_mode)) return 2;
  if (S_ISDIR(st.st_mode)) return 3;
  return 4;
}

// Null shows the request already stored. The return value says nothing about the choice, which
// arrives in handle_event.
int ENHANCED_DSO::Show(const DSO_REQUEST* request) {
  if (request != nullptr) SetRequest(request);
  if (request_.mode == 0) request_.mode = FILE_ANY;
  service_->SetMode(ServiceMode(request_.mode));
  service_->SetText(6013, *Text(mode_key(request_.mode)));
  if (!request_.path.empty()) service_->SetPath(request_.path.c_str());
  service_->SetFilterList(request_.filter_list.c_str());
  service_->SetRequestor(this);
  CreateButtons();
  // Empty callbacks are not installed, so a formatter set by the constructor stays in force.
  if (request_.formatter) service_->SetNameFormatter(request_.formatter);
  if (request_.after_navigation) service_->SetAfterNavigation(request_.after_navigation);
  if (request_.already_selected) service_->SetAlreadySelected(request_.already_selected);
  service_->Show();
  return 0;
}

void ENHANCED_DSO::Refuse(const std::string& answer, const char* key) {
  kit::ErrorSystem* errors = kit::error_system();
  if (errors == nullptr) {
    if (g_own_errors == nullptr) g_own_errors = new kit::ErrorSystem;
    ++g_own_error_users;
    errors = g_own_errors;
  }
  errors->reportf("'%s' - %s", answer.c_str(), Text(key)->c_str());
}

int ENHANCED_DSO::handle_event(const kit::Event& event) {
  // The chooser reports with its negated service mode as the event code.
  if (event.code == -DSO_MODE_FILES || event.code == -DSO_MODE_DIRECTORIES) {
    if (event.value == 0) return 0;  // no path: Cancel
    request_.path = event.text;
    // Classified before the slash is added: an empty answer counts as missing, while "/" would be
    // an existing directory.
    const int status = ClassifyPath(request_.path);
    if (request_.mode >= 4 && request_.mode <= 6 &&
        (request_.path.empty() || request_.path.back() != '/'))
      request_.path += '/';
    // The whole path is tested for white space, not just its last name. The message below shows
    // event.text, the answer without the added slash.
    if (const char* key = refusal(request_.mode, status, HasWhiteSpace(request_.path.c_str()))) {
      Refuse(event.text, key);
      return -1;
    }
    if (request_.requestor == nullptr) return 0;
    // Reached only by an accepted answer; a refused one returns -1 above without cancelling the
    // chooser. The value 1 set below tells the requestor that a path is present, and its return
    // value becomes the result of this handler.
    service_->handle_event(kit::Event(DSO_CANCEL));
    RememberPrevious(request_.path);
    kit::Event answer(request_.answer_event, this, request_.path);
    answer.value = 1;
    return request_.requestor->handle_event(answer);
  }
  if (event.code == DROP_DOWN_CHOSEN) {
    DropDownPicked(kit::as<DROP_DOWN_BUTTON>(event.source));
    return event.code;
  }
  return 0;
}

// Goes through the event queue instead of a direct call, so the chooser handles it after the
// current event, and in order with a DSO_OK queued behind it.
void ENHANCED_DSO::SendSelection(const std::string& text) {
  kit::Event e(DSO_SELECTION_ENTERED);
  e.text = text;
  e.target = service_;
  kit::put_event(e);
}

void ENHANCED_DSO::DropDownPicked(DROP_DOWN_BUTTON* button) {
  if (button == nullptr) return;
  std::optional<std::string> text = button->SelectedText();
  if (!text) return;
  SendSelection(*text);
  // In the directory modes a pick from a real list is confirmed at once: DSO_OK follows the
  // selection in the queue. With a single item, or in a file mode, the text is only entered and
  // the user still confirms.
  if (button->ItemCount() >= 2 && request_.mode >= 4) {
    kit::Event ok(DSO_OK);
    ok.target = service_;
    kit::put_event(ok);
  }
}

void ENHANCED_DSO::CreateButtons() {
  // BTN_KEEP reuses the existing button objects. The order of the tests below gives the order on
  // screen, since each button takes the first free slot.
  if ((request_.button_flags & BTN_KEEP) == 0) {
    DeleteButtons();
    auto& lists = PredefinedLists();
    auto list = [&](int i) { return lists[i] ? lists[i]->c_str() : nullptr; };
    if (request_.button_flags & BTN_STARTUP) AddListButton(*Text("BTN_STARTUP"), list(0));
    if (request_.button_flags & BTN_PREVIOUS) AddPreviousButton(*Text("BTN_PREVIOUS"));
    if (request_.button_flags & BTN_SURFACE) AddListButton(*Text("BTN_SURFACE"), list(1));
    if (request_.button_flags & BTN_BLOCK) AddListButton(*Text("BTN_BLOCK"), list(2));
    if (request_.button_flags & BTN_GAMME) AddListButton(*Text("BTN_GAMME"), list(3));
  }
  // Runs with BTN_KEEP as well, so kept buttons are detached and then attached again.
  service_->RemoveButton(nullptr);
  for (DROP_DOWN_BUTTON* b : buttons_)
    if (b != nullptr) service_->AddButton(b);
}

namespace {
DROP_DOWN_BUTTON_RECORD button_record(int slot, const std::string& caption, kit::Object* target) {
  DROP_DOWN_BUTTON_RECORD r;
  // Eleven cells of button and two of gap: slot 0 starts at cell 0, slot 1 at 13, slot 4 at 52.
  r.left = 13 * slot;
  r.top = 0;
  r.width = 11;
  r.caption = caption;
  r.event = DROP_DOWN_CHOSEN;
  r.target = target;
  r.title = *ENHANCED_DSO::Text("NULL_CHOICE");
  return r;
}
}  // namespace

DROP_DOWN_BUTTON* ENHANCED_DSO::AddListButton(const std::string& caption, const char* list) {
  auto free = std::find(buttons_.begin(), buttons_.end(), nullptr);
  // All five slots are taken; the caller gets null and nothing is created. Otherwise the new
  // button belongs to buttons_ and DeleteButtons frees it.
  if (free == buttons_.end()) return nullptr;
  auto* b = new DROP_DOWN_BUTTON(button_record(static_cast<int>(free - buttons_.begin()), caption, this));
  b->SetList(list, ";, ");
  *free = b;
  return b;
}

DROP_DOWN_BUTTON* ENHANCED_DSO::AddPreviousButton(const std::string& caption) {
  auto free = std::find(buttons_.begin(), buttons_.end(), nullptr);
  if (free == buttons_.end()) return nullptr;
  DROP_DOWN_BUTTON_RECORD r = button_record(static_cast<int>(free - buttons_.begin()), caption, this);
  // The paths go in as ready items, not through SetList, so blanks or commas in them do not split
  // them. It is a copy: directories accepted later show up only in a newly made button.
  r.items = g_previous;
  auto* b = new DROP_DOWN_BUTTON(r);
  *free = b;
  return b;
}

// Null deletes every button. Each is detached before it is freed, and its slot is set to null so
// that it can be filled again.
void ENHANCED_DSO::DeleteButtons(DROP_DOWN_BUTTON* button) {
  for (DROP_DOWN_BUTTON*& b : buttons_) {
    if (b == nullptr || (button != nullptr && b != button)) continue;
    service_->RemoveButton(b);
    delete b;
    b = nullptr;
  }
}

void ENHANCED_DSO::RememberPrevious(const std::string& path) {
  const std::string p = PathPart(path.c_str(), 1);
  // A path already known keeps its place. A new one goes to the front and, with four stored, the
  // oldest drops out: d c b a plus e gives e d c b.
  if (std::find(g_previous.begin(), g_previous.end(), p) != g_previous.end()) return;
  if (g_previous.size() == 4) g_previous.pop_back();
  g_previous.insert(g_previous.begin(), p);
}

void ENHANCED_DSO::ForgetPrevious() { g_previous.clear(); }
const std::vector<std::string>& ENHANCED_DSO::Previous() { return g_previous; }

std::string WorkzoneName(const std::string& path) {
  if (path.empty()) return std::string();
  std::string p = path;
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  // "/work/zone1/" gives "zone1". Without any slash rfind returns npos, and npos + 1 is 0, so the
  // whole text is the name.
  std::string name = p == "/" ? "/" : p.substr(p.rfind('/') + 1);
  if (name.size() > 50) name.resize(50);
  // The file name is appended directly, so path must end in a slash for the file inside the
  // directory to be found.
  std::FILE* f = std::fopen((path + "workzone.txt").c_str(), "r");
  if (f == nullptr) return name;
  // 43 plus two characters of opening and four of closing make 49. A name of 10 leaves 33 for the
  // description: 10 + 2 + 33 + 4 = 49.
  const int room = 43 - static_cast<int>(name.size());
  auto read_line = [&]() {
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  std::string first = read_line();
  std::string text;
  const char* open = " {";
  const char* close = "...}";
  // These two words are a heading that selects the brackets, and the description is the next line.
  // Any other first line is itself the description, in braces.
  if (first == "Series" || first == "Workzone") {
    text = read_line();
    open = first == "Series" ? " [" : " (";
    close = first == "Series" ? "...]" : "...)";
  } else {
    text = first;
  }
  std::fclose(f);
  // Tested after the file is closed, so this return leaks nothing; it also keeps a negative room
  // out of the cast below.
  if (room <= 0) return name;
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
  return name + open + text + close;
}
