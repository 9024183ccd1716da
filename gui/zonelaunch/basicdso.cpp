/*
 * Lets the user browse directories and files in a window and reports the chosen path to a
 * requestor. Clicks and entered text are posted to the window as events, and handle_event turns
 * them into a navigation, a rescan or an answer. Navigate moves the process's working directory
 * and the scans read ".", so a scan is right only after the move. saved_ keeps the directory to
 * return to and current_ the one being browsed; Answer switches between them around the
 * requestor's call.
 */
#include "gui/zonelaunch/basicdso.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The buffer doubles as long as getcwd reports it too small. Another error gives an empty string,
// which the callers take as no known directory: they skip the chdir or leave the list empty.
std::string working_directory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// "/usr" becomes "/usr/", "/" stays as it is, and an empty string becomes "/".
std::string with_slash(const std::string& dir) {
  return !dir.empty() && dir.back() == '/' ? dir : dir + "/";
}

// Path items first, in the order of the path; the others by their texts.
int compare_items(const kit::Object& a, const kit::Object& b) {
  const auto* ia = kit::as<DSO_ITEM>(&a);
  const auto* ib = kit::as<DSO_ITEM>(&b);
  const bool ta = ia != nullptr && ia->path_tree();
  const bool tb = ib != nullptr && ib->path_tree();
  // Two path items compare as equal, so their order rests on ScanDirectories adding them from the
  // root downwards.
  if (ta || tb) return ta == tb ? 0 : (ta ? -1 : 1);
  return kit::compare_text(a.text().c_str(), b.text().c_str());
}

// Posting keeps the work out of the caller's callback. This matters for a clicked item, since
// navigation clears the very list that holds it.
void send(DIRECTORY_SERVICE* service, int code, const std::string& text) {
  kit::Event e(code);
  e.text = text;
  e.target = service;
  kit::put_event(e);
}

// The names of a directory's entries of one kind, unsorted.
std::vector<std::string> entries(bool directories) {
  std::vector<std::string> names;
  DIR* d = opendir(".");
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    // The parents already stand in the list as path items, so the dot entries would only repeat
    // them.
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as a directory and a dangling
    // link is left out. Whatever is not a directory, devices included, goes with the files.
    if (stat(e->d_name, &st) != 0) continue;
    if (S_ISDIR(st.st_mode) == directories) names.emplace_back(e->d_name);
  }
  closedir(d);
  return names;
}

}  // namespace

DSO_ITEM::DSO_ITEM(int indent, const std::string& text, int type, const std::string& path)
    : kit::Button(indent, 0, 22, text, kit::ButtonKind::item), type_(type), path_(path) {
  set_icon(nullptr, type);
  set_user_function([this](kit::Object& o, const kit::Event& e) {
    // The service is looked up when the event comes, not when the item is made, so an item outside
    // such a window simply passes the code back.
    auto* service = kit::as<DIRECTORY_SERVICE>(o.window());
    if (service == nullptr) return e.code;
    switch (type_) {
      case DSO_ITEM_PATH:
      case DSO_ITEM_CURRENT:
      case DSO_ITEM_SUBDIRECTORY:
        if (service->navigate_by_click) send(service, DSO_DIRECTORY_CHOSEN, path_);
        break;
      case DSO_ITEM_FIXED_DRIVE:
        if (service->navigate_by_click && e.code == kit::ev::click)
          send(service, DSO_DRIVE_CHOSEN, o.text());
        break;
      default:
        // The choice is posted ahead of DSO_OK, because OK reads the selection field that the
        // choice fills in.
        send(service, DSO_FILE_CHOSEN, o.text());
        if (e.code == kit::ev::dclick) send(service, DSO_OK, "");
        break;
    }
    return e.code;
  });
}

DIRECTORY_SERVICE::DIRECTORY_SERVICE() : kit::Window(17, 6, 90, 19, "File Service") {
  set_frame({.border = true, .system = true, .minimize = false, .maximize = false, .title = true});
  set_centred(true);
  set_owner_deletes(true);

  // The bar is made here but joins the window only with its first button; until then the
  // destructor has to delete it.
  button_bar = new kit::Group(0, 140, 540, 20, "", /*minicells=*/true);
  directories = new kit::Group(0, 0, 540, 140, "Directories", true);
  directory_list = new kit::List(0, 1, 53, 12, compare_items);
  directory_list->add_support(new kit::ScrollBar(true));
  drive_box = new kit::ComboBox(34, 13, 19, 17);
  drives_prompt = new kit::Prompt(21, 13, 12, "Drives:");
  directories->add(directory_list);
  directories->add(drive_box);
  directories->add(drives_prompt);

  files = new kit::Group(550, 0, 330, 140, "Files:", true);
  // This list gets no compare function, unlike directory_list, so ScanFiles sorts the names
  // itself.
  file_list = new kit::List(0, 1, 32, 12);
  file_list->add_support(new kit::ScrollBar(true));
  show_files = new kit::Button(1, 13, 14, "Show files", kit::ButtonKind::check);
  show_files->set_user_function([this](kit::Object&, const kit::Event& e) {
    send(this, DSO_SHOW_FILES_TOGGLED, "");
    return e.code;
  });
  filter_box = new kit::ComboBox(23, 13, 9, 7);
  filter_prompt = new kit::Prompt(16, 13, 7, "Filter:");
  files->add(file_list);
  files->add(show_files);
  files->add(filter_box);
  files->add(filter_prompt);

  selection_prompt = new kit::Prompt(1, 16, 37, "Selection");
  selection = new kit::StringField(1, 17, 54, "");
  selection->set_enter_function([this](kit::Object& o, const kit::Event& e) {
    send(this, DSO_SELECTION_ENTERED, o.text());
    return e.code;
  });
  ok = new kit::Button(65, 15, 22, "OK");
  ok->set_value(DSO_OK);
  ok->set_default(true);
  cancel = new kit::Button(65, 17, 22, "Cancel");
  cancel->set_value(DSO_CANCEL);

  add(directories);
  add(files);
  add(selection_prompt);
  add(selection);
  add(ok);
  add(cancel);

  // Recorded already here so that the destructor has a directory to restore even if Show is never
  // called.
  saved_ = working_directory();
  ScanDrives();
}

DIRECTORY_SERVICE::~DIRECTORY_SERVICE() {
  if (!saved_.empty()) (void)chdir(saved_.c_str());
  // Once shown, the bar is a child of the window and must not be deleted here as well.
  if (!bar_shown_) delete button_bar;
}

int DIRECTORY_SERVICE::HandleRequest(int request, kit::Object* object, const char* text,
                                     int value) {
  switch (request) {
    case DSO_SHOW: Show(); break;
    case DSO_SET_REQUESTOR: SetRequestor(object); break;
    case DSO_SET_MODE: SetMode(value); break;
    case DSO_SET_FILTER: SetFilter(text); break;
    case DSO_SET_FILTER_LIST: SetFilterList(text); break;
    case DSO_SET_PATH: SetPath(text); break;
    case DSO_ADD_BUTTON: AddButton(object); break;
    case DSO_REMOVE_BUTTON: RemoveButton(object); break;
    default:
      if (request >= 6007 && request <= 6015) SetText(request, text != nullptr ? text : "");
      break;
  }
  return request;
}

void DIRECTORY_SERVICE::Show() {
  // This must come before Navigate, which changes the working directory; otherwise the browsed
  // directory would be the one restored later. An empty initial path makes Navigate stay where the
  // process is.
  saved_ = working_directory();
  Navigate(initial_);
  set_current_object(selection);
  if (kit::WindowManager* wm = kit::window_manager()) wm->add(this);
}

void DIRECTORY_SERVICE::SetMode(int mode) {
  mode_ = mode;
  const bool before = show_files->checked();
  if (mode == DSO_MODE_FILES) show_files->set_checked(true);
  if (mode == DSO_MODE_DIRECTORIES) show_files->set_checked(false);
  // The handler is called directly and only on a real change, so the file list is filled or
  // emptied before SetMode returns. A mode other than the two above leaves the check box alone.
  if (show_files->checked() != before) handle_event(kit::Event(DSO_SHOW_FILES_TOGGLED));
}

std::string DIRECTORY_SERVICE::FilterText() const {
  return filter_box->text().empty() ? "*.*" : filter_box->text();
}

std::string DIRECTORY_SERVICE::SelectionText() const { return selection->text(); }

void DIRECTORY_SERVICE::SetFilter(const char* filter) {
  // Compared before the box is overwritten, since FilterText reads the box. With an empty box,
  // "*.*" counts as unchanged and causes no rescan, while a null filter counts as changed.
  filter_changed_ = filter == nullptr || FilterText() != filter;
  filter_box->set_text(filter != nullptr ? filter : "");
  if (filter_changed_) ScanFiles(false);
}

void DIRECTORY_SERVICE::SetFilterList(const char* list) {
  filter_box->clear();
  std::vector<std::string> tokens;
  std::string token;
  for (const char* p = list != nullptr ? list : ""; ; ++p) {
    // The end of the string closes a token just as a separator does. Separators in a row add
    // nothing: "*.c, *.h" gives "*.c" and "*.h".
    if (*p == 0 || std::strchr(" |,:;", *p) != nullptr) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
      if (*p == 0) break;
    } else {
      token += *p;
    }
  }
  auto item = [this](const std::string& text) {
    auto* f = new kit::StringField(0, 0, 10, text, 10);
    f->set_user_function([this](kit::Object& o, const kit::Event& e) {
      send(this, DSO_FILTER_CHOSEN, o.text().empty() ? "*.*" : o.text());
      return e.code;
    });
    filter_box->add(f);
  };
  for (const std::string& t : tokens) item(t);
  // The blank last item stands for no particular filter; choosing it sends "*.*".
  item("");
  // The first filter of the list becomes the current one. Without tokens the null clears the box.
  SetFilter(tokens.empty() ? nullptr : tokens.front().c_str());
}

void DIRECTORY_SERVICE::SetText(int which, const std::string& text) {
  switch (which) {
    case 6007: directories->set_text(text); break;
    case 6008: files->set_text(text); break;
    case 6009: drives_prompt->set_text(text); break;
    case 6010: show_files->set_text(text); break;
    case 6011: filter_prompt->set_text(text); break;
    case 6012: selection_prompt->set_text(text); break;
    case 6013: set_title(text); break;
    case 6014: ok->set_text(text); break;
    case 6015: cancel->set_text(text); break;
    default: break;
  }
}

void DIRECTORY_SERVICE::AddButton(kit::Object* button) {
  if (button == nullptr) return;
  kit::Rect r = button->region();
  r.left += kit::cells(1);
  r.top += kit::cells(1);
  button->set_region(r);
  button_bar->add(button);
  // From here on the window holds the bar, and bar_shown_ tells the destructor so.
  if (!bar_shown_) {
    add(button_bar);
    bar_shown_ = true;
  }
}

void DIRECTORY_SERVICE::RemoveButton(kit::Object* button) {
  if (button == nullptr) {
    while (!button_bar->children().empty()) button_bar->remove(button_bar->children().back());
  } else {
    button_bar->remove(button);
  }
  // An empty bar leaves the window, which hands its deletion back to the destructor until another
  // button is added.
  if (button_bar->children().empty() && bar_shown_) {
    remove(button_bar);
    bar_shown_ = false;
  }
}

// Tries the text as a directory first, then as a directory plus a last part. For "/usr/x*.c" the
// whole text cannot be entered, "/usr" can, and "x*.c" becomes the filter; the selection then
// reads "/usr/" and the result is 1. A plain name such as "/usr/notes" stays in the selection with
// result 0, whether or not it exists.
int DIRECTORY_SERVICE::Navigate(const std::string& text) {
  kit::WaitCursor wait;
  int result = 0;
  std::string name;
  if (!text.empty() && chdir(text.c_str()) == 0) {
    // In file mode a directory is no answer; the 1 keeps DSO_SELECTION_ENTERED from passing it to
    // the requestor.
    if (mode_ == DSO_MODE_FILES) result = 1;
  } else {
    const std::size_t slash = text.rfind('/');
    // For "/notes" the slash is at 0, and keeping one character gives "/" instead of an empty
    // directory.
    std::string dir = slash == std::string::npos ? "" : text.substr(0, slash == 0 ? 1 : slash);
    const std::string rest = slash == std::string::npos ? text : text.substr(slash + 1);
    if (dir.empty() || chdir(dir.c_str()) == 0) {
      name = rest;
    } else {
      // The last part is dropped here and name stays empty. With only "/a" present, "/a/b/c/d" is
      // tried as "/a/b/c", "/a/b" and then "/a". A relative text without a further slash ends the
      // search and leaves the process where it was.
      result = 1;
      // The nearest prefix that can be entered.
      while (dir != "/") {
        const std::size_t s = dir.rfind('/');
        if (s == std::string::npos) break;
        dir = dir.substr(0, s == 0 ? 1 : s);
        if (chdir(dir.c_str()) == 0) break;
      }
    }
  }
  if (has_wildcard(name)) {
    SetFilter(name.c_str());
    name.clear();
    result = 1;
  }
  filter_changed_ = false;
  // Read back from the system, not built from the text, so relative input also yields an absolute
  // path. ScanDirectories splits this value and therefore has to run after it.
  current_ = working_directory();
  ScanDirectories();
  ScanFiles(false);
  if (!text.empty() && text[0] == '.') {
    selection->set_text(text);
  } else {
    selection->set_text(with_slash(current_) + name);
  }
  return result;
}

void DIRECTORY_SERVICE::ScanDirectories() {
  directory_list->clear();
  if (current_.empty()) return;
  std::vector<std::string> parts;
  // Starts past the leading slash. "/usr/lib" gives "usr" and "lib", and "/" gives no parts, which
  // makes the root itself the current item.
  std::size_t at = 1;
  while (at < current_.size()) {
    std::size_t next = current_.find('/', at);
    if (next == std::string::npos) next = current_.size();
    if (next > at) parts.push_back(current_.substr(at, next - at));
    at = next + 1;
  }
  auto shown = [this](const std::string& path, const std::string& plain) {
    return formatter_ ? formatter_(path) : plain;
  };
  std::string path = "/";
  DSO_ITEM* current_item =
      new DSO_ITEM(0, "/", parts.empty() ? DSO_ITEM_CURRENT : DSO_ITEM_PATH, path);
  directory_list->add(current_item);
  int indent = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    path += parts[i] + "/";
    ++indent;
    auto* item = new DSO_ITEM(indent, shown(path, parts[i]),
                              i + 1 == parts.size() ? DSO_ITEM_CURRENT : DSO_ITEM_PATH, path);
    directory_list->add(item);
    current_item = item;
  }
  std::vector<std::string> subdirs = entries(true);
  // The names come unsorted from the directory; compare_items, given to the list at construction,
  // defines their order. Under "/usr/lib" the current item has indent 2 and these have indent 3.
  for (const std::string& s : subdirs) {
    const std::string sub = path + s + "/";
    directory_list->add(new DSO_ITEM(indent + 1, shown(sub, s), DSO_ITEM_SUBDIRECTORY, sub));
  }
  directory_list->set_current(current_item);
}

void DIRECTORY_SERVICE::ScanDrives() {
  drive_box->clear();
  auto* root = new DSO_ITEM(0, "/", DSO_ITEM_FIXED_DRIVE, "/");
  root->set_number(DriveNumberID());
  drive_box->add(root);
  drive_box->set_current(root);
}

void DIRECTORY_SERVICE::ScanFiles(bool force) {
  // Without force an unchecked box leaves the list untouched. The toggle event passes force, so
  // unchecking gets as far as the clear and empties the list.
  if (!show_files->checked() && !force) return;
  file_list->clear();
  if (!show_files->checked()) return;
  std::vector<std::string> names = entries(false);
  std::sort(names.begin(), names.end());
  const std::string filter = FilterText();
  for (const std::string& n : names) {
    if (kit::wildcard_match(filter.c_str(), n.c_str()))
      file_list->add(new DSO_ITEM(0, n, DSO_ITEM_FILE, ""));
  }
}

std::string DIRECTORY_SERVICE::Absolute(const std::string& text) const {
  if (!text.empty() && text[0] == '/') return text;
  return with_slash(current_) + text;
}

// The callers make sure that requestor_ is not null. The event is handed over directly, not
// posted, because its result decides what happens next.
void DIRECTORY_SERVICE::Answer(const std::string& text) {
  // The process's own directory while the requestor judges the answer.
  if (!saved_.empty()) (void)chdir(saved_.c_str());
  kit::Event e(-mode_);
  e.text = Absolute(text);
  e.value = 1;
  e.source = this;
  const int r = requestor_->handle_event(e);
  if (!current_.empty()) (void)chdir(current_.c_str());
  // A result of -1 means the requestor refuses the path, so the window moves to it and lets the
  // user go on. This needs the browsed directory back first, as the text may be relative.
  if (r == -1) Navigate(text);
}

int DIRECTORY_SERVICE::handle_event(const kit::Event& event) {
  switch (event.code) {
    case DSO_OK: {
      const std::string text = SelectionText();
      // An empty or wildcard selection is not a path to answer with; it goes to Navigate, where
      // "*.c" becomes the filter.
      if (!text.empty() && !has_wildcard(text)) {
        if (requestor_ != nullptr) Answer(text);
      } else {
        Navigate(text);
      }
      return event.code;
    }
    case DSO_CANCEL: {
      if (requestor_ != nullptr) {
        kit::Event e(-mode_);
        e.source = this;
        requestor_->handle_event(e);
      }
      kit::Event close(kit::ev::close);
      close.target = this;
      // Both events go to the front of the queue, so the one put there last, make_current, comes
      // out before the close.
      kit::put_event_front(close);
      kit::Event current(kit::ev::make_current);
      current.target = this;
      kit::put_event_front(current);
      // Cleared only after the requestor has been told, so that a later OK finds nobody to answer.
      requestor_ = nullptr;
      mode_ = 0;
      return event.code;
    }
    case DSO_DRIVE_CHOSEN:
    case DSO_DIRECTORY_CHOSEN:
      // Directory items carry a trailing slash, and so does the selection after a navigation.
      // Clicking the directory already selected therefore compares equal, and already_ decides
      // whether that confirms it.
      if (event.text != SelectionText()) {
        Navigate(event.text);
        // The callback runs after the move, and true makes a single choice both enter the
        // directory and confirm it.
        if (event.code == DSO_DIRECTORY_CHOSEN && after_ && after_(event.text))
          send(this, DSO_OK, "");
      } else if (event.code == DSO_DIRECTORY_CHOSEN && already_ && already_(event.text)) {
        send(this, DSO_OK, "");
      }
      return event.code;
    case DSO_FILE_CHOSEN:
      selection->set_text(with_slash(current_) + event.text);
      return event.code;
    case DSO_FILTER_CHOSEN:
      SetFilter(event.text.c_str());
      ScanFiles(false);
      return event.code;
    case DSO_SHOW_FILES_TOGGLED:
      ScanFiles(true);
      return event.code;
    case DSO_SELECTION_ENTERED: {
      const int r = Navigate(event.text);
      // A 0 in file mode means the text ended in a plain name, so Enter confirms it. In directory
      // mode Enter only navigates.
      if (r == 0 && mode_ == DSO_MODE_FILES) {
        // Continues as OK.
        const std::string text = SelectionText();
        if (!text.empty() && !has_wildcard(text) && requestor_ != nullptr) Answer(text);
      }
      return event.code;
    }
    case kit::ev::off_screen: {
      int r = kit::Window::handle_event(event);
      // Leaving the screen restores the working directory even when no answer was given.
      if (!saved_.empty()) (void)chdir(saved_.c_str());
      return r;
    }
    default:
      return kit::Window::handle_event(event);
  }
}
