// The enhanced directory service: a request (what is to be chosen, where to
// start, which drop-down buttons to offer, who gets the answer) shown in the
// directory chooser; every answer is checked against the request's mode
// before it is passed on. Captions and messages come from the message file
// "tvrdso.$TVRLANG" (group DIRECTORY_SERVICE) along TXT, each text its key
// when there is none. The last four accepted directories are offered by the
// "previous" drop-down button.
//
//   DSO_REQUEST r;
//   r.requestor = me; r.answer_event = ZONE_CHOSEN; r.mode = DIRECTORY_OLD;
//   r.button_flags = BTN_STARTUP | BTN_PREVIOUS;
//   r.path = here;
//   auto* dso = new ENHANCED_DSO(nullptr);
//   dso->Show(&r);       // me->handle_event gets ZONE_CHOSEN with the path
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gui/kit/kit.h"
#include "gui/zonelaunch/basicdso.h"
#include "gui/zonelaunch/zdbtnwin.h"

constexpr int FILE_OLD = 1, FILE_NEW = 2, FILE_ANY = 3;
constexpr int DIRECTORY_OLD = 4, DIRECTORY_NEW = 5, DIRECTORY_ANY = 6;
constexpr int BTN_STARTUP = 1, BTN_PREVIOUS = 2, BTN_SURFACE = 4, BTN_BLOCK = 8, BTN_GAMME = 16,
              BTN_KEEP = 32;
constexpr int DROP_DOWN_CHOSEN = 10001;

struct DSO_REQUEST {
  kit::Object* requestor = nullptr;
  int answer_event = -2;
  int mode = 0;
  int button_flags = 0;
  std::string filter_list;
  std::string path;
  DIRECTORY_SERVICE::NameFormatter formatter;
  DIRECTORY_SERVICE::PathCallback after_navigation;
  DIRECTORY_SERVICE::PathCallback already_selected;
};

class ENHANCED_DSO : public kit::Object {
 public:
  explicit ENHANCED_DSO(const DSO_REQUEST* request = nullptr);
  ~ENHANCED_DSO() override;
  const char* class_name() const override { return "Object"; }
  int handle_event(const kit::Event& event) override;

  void SetRequest(const DSO_REQUEST* request);
  int Show(const DSO_REQUEST* request = nullptr);
  void SetFilterList(const std::string& list) { request_.filter_list = list; }
  void SendSelection(const std::string& text);

  static int ServiceMode(int mode);
  // The text of the key; the key itself with fallback when there is none
  // (none without fallback).
  static std::optional<std::string> Text(const char* key, bool fallback = true);
  // 1 missing or not accessible, 2 regular file, 3 directory, 4 anything else.
  static int ClassifyPath(const std::string& path);

  void CreateButtons();
  DROP_DOWN_BUTTON* AddListButton(const std::string& caption, const char* list);
  DROP_DOWN_BUTTON* AddPreviousButton(const std::string& caption);
  void DeleteButtons(DROP_DOWN_BUTTON* button = nullptr);
  void DropDownPicked(DROP_DOWN_BUTTON* button);
  static void RememberPrevious(const std::string& path);
  static void ForgetPrevious();
  static const std::vector<std::string>& Previous();

  DIRECTORY_SERVICE* Service() const { return service_; }
  const DSO_REQUEST& Request() const { return request_; }
  const std::array<DROP_DOWN_BUTTON*, 5>& Buttons() const { return buttons_; }

  // The predefined lists of the STARTUP, SURFACE, BLOCK and GAMME buttons
  // (none at start).
  static std::array<std::optional<std::string>, 4>& PredefinedLists();

 private:
  void Refuse(const std::string& answer, const char* key);

  DIRECTORY_SERVICE* service_;
  DSO_REQUEST request_;
  std::array<DROP_DOWN_BUTTON*, 5> buttons_{};
};

bool HasWhiteSpace(const char* text);

// The shown text of a workzone directory: its name and, from its
// workzone.txt, a description; the name at most 50 characters, the whole
// within 49 (no description when the name leaves no room).
std::string WorkzoneName(const std::string& path);
