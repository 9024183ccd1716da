// The directory chooser window: a tree of the current path with the
// subdirectories of the current directory, the drive box (one root here),
// an optional file list with a filter, a selection field, OK, Cancel and an
// optional bar of extra buttons. While shown it moves the process's current
// directory along with the user's navigation and restores it whenever it
// answers, is closed or is destroyed. Names keep their case.
//
// Its owner configures it with the requests below (the DSO_* request
// numbers name them) and receives the answers as the event -mode with the
// path as text and value 1 (value 0: no path, after Cancel).
#pragma once

#include <functional>
#include <string>

#include "gui/kit/kit.h"

// Modes.
constexpr int DSO_MODE_FILES = 6003;
constexpr int DSO_MODE_DIRECTORIES = 6004;

// Requests.
constexpr int DSO_SHOW = 6001;
constexpr int DSO_SET_REQUESTOR = 6002;
constexpr int DSO_SET_MODE = 6003;
constexpr int DSO_SET_FILTER = 6004;
constexpr int DSO_SET_FILTER_LIST = 6005;
constexpr int DSO_SET_PATH = 6006;
constexpr int DSO_SET_TEXT = 6007;  // 6007 to 6015
constexpr int DSO_ADD_BUTTON = 6016;
constexpr int DSO_REMOVE_BUTTON = 6017;

// Events.
constexpr int DSO_OK = 6001;
constexpr int DSO_CANCEL = 6002;
constexpr int DSO_DRIVE_CHOSEN = 6005;
constexpr int DSO_DIRECTORY_CHOSEN = 6007;
constexpr int DSO_FILE_CHOSEN = 6008;
constexpr int DSO_FILTER_CHOSEN = 6009;
constexpr int DSO_SELECTION_ENTERED = 6010;
constexpr int DSO_SHOW_FILES_TOGGLED = 6011;

// Item types (the icon type of an item).
constexpr int DSO_ITEM_PATH = 1;
constexpr int DSO_ITEM_CURRENT = 2;
constexpr int DSO_ITEM_SUBDIRECTORY = 3;
constexpr int DSO_ITEM_FIXED_DRIVE = 4;
constexpr int DSO_ITEM_FILE = 7;

// The number id of the drive item.
constexpr int DriveNumberID() { return 10100; }

// An item of the chooser's lists; path items and subdirectories carry the
// full path they stand for (with its trailing '/').
class DSO_ITEM : public kit::Button {
 public:
  DSO_ITEM(int indent, const std::string& text, int type, const std::string& path);
  bool path_tree() const { return type_ == DSO_ITEM_PATH || type_ == DSO_ITEM_CURRENT; }
  const std::string& path() const { return path_; }
  int type() const { return type_; }

 private:
  int type_;
  std::string path_;
};

class DIRECTORY_SERVICE : public kit::Window {
 public:
  using NameFormatter = std::function<std::string(const std::string& path)>;
  using PathCallback = std::function<bool(const std::string& path)>;

  DIRECTORY_SERVICE();
  ~DIRECTORY_SERVICE() override;
  const char* class_name() const override { return "DIRECTORY_SERVICE"; }
  int handle_event(const kit::Event& event) override;

  // Requests. HandleRequest dispatches the numbers; the setters are the same.
  int HandleRequest(int request, kit::Object* object = nullptr, const char* text = nullptr,
                    int value = 0);
  void Show();
  void SetRequestor(kit::Object* requestor) { requestor_ = requestor; }
  void SetMode(int mode);
  void SetFilter(const char* filter);
  void SetFilterList(const char* list);
  void SetPath(const char* path) { initial_ = path != nullptr ? path : ""; }
  void SetText(int which, const std::string& text);
  void AddButton(kit::Object* button);
  void RemoveButton(kit::Object* button);  // none: every button

  void SetNameFormatter(NameFormatter f) { formatter_ = std::move(f); }
  void SetAfterNavigation(PathCallback f) { after_ = std::move(f); }
  void SetAlreadySelected(PathCallback f) { already_ = std::move(f); }
  bool navigate_by_click = true;

  // 1 when the text was not taken as a directory to stand in, else 0.
  int Navigate(const std::string& text);
  void ScanDirectories();
  void ScanDrives();
  void ScanFiles(bool force);

  std::string SelectionText() const;
  std::string FilterText() const;
  const std::string& CurrentPath() const { return current_; }
  const std::string& SavedDirectory() const { return saved_; }
  int Mode() const { return mode_; }
  kit::Object* Requestor() const { return requestor_; }

  kit::List* directory_list = nullptr;
  kit::List* file_list = nullptr;
  kit::ComboBox* drive_box = nullptr;
  kit::ComboBox* filter_box = nullptr;
  kit::Button* show_files = nullptr;
  kit::StringField* selection = nullptr;
  kit::Button* ok = nullptr;
  kit::Button* cancel = nullptr;
  kit::Group* button_bar = nullptr;
  kit::Group* directories = nullptr;
  kit::Group* files = nullptr;
  kit::Prompt* drives_prompt = nullptr;
  kit::Prompt* filter_prompt = nullptr;
  kit::Prompt* selection_prompt = nullptr;

 private:
  void Answer(const std::string& text);
  std::string Absolute(const std::string& text) const;

  NameFormatter formatter_;
  PathCallback after_, already_;
  std::string saved_, current_, initial_;
  int mode_ = 0;
  kit::Object* requestor_ = nullptr;
  bool filter_changed_ = false;
  bool bar_shown_ = false;
};
