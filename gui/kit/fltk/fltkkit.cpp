/*
 * Shows the kit's windows through FLTK on X11 and turns what the user does into kit events. On the
 * way out, shown() and changed() only set dirty_; the next wait() runs sync(), which compares the
 * kit's window tree with the widgets recorded in natives_ and creates, updates or deletes what
 * differs. On the way in, FLTK callbacks run inside Fl::wait() and post events to the kit's queue.
 * hidden() and destroyed() act at once, because the object may be gone by the next pass. open()
 * has to come first, since it measures the font cell that pixel sizes are computed from.
 */
#include "gui/kit/fltk/fltkkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multiline_Output.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kit::fltk {

namespace {

// Zero until open() has measured the font; screen_width() and screen_height() test for that.
int g_cw = 0;  // pixels of a cell
int g_ch = 0;

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 14;

// Regions are in tenths of a cell: with a cell 8 pixels wide, 25 tenths become 25 * 8 / 10 = 20
// pixels. Multiplying first keeps the fraction that 25 / 10 would lose.
int px_x(int tenths) { return tenths * g_cw / 10; }
int px_y(int tenths) { return tenths * g_ch / 10; }

// Events are queued rather than handled on the spot, so that a handler does not delete a widget
// whose own FLTK callback is still running.
void post(const kit::Event& e) { kit::put_event(e); }

// The kit window's FLTK window: Enter goes to the kit (the default button or
// the focused field's Enter function); the close command and Escape arrive
// through the window callback.
class KitWindow : public Fl_Double_Window {
 public:
  KitWindow(kit::Window* kw, int x, int y, int w, int h)
      : Fl_Double_Window(x, y, w, h), kw_(kw) {
    // Replaces FLTK's default callback, which would hide the window at once. Here the window stays
    // until the kit handles the close event and calls hidden().
    callback(on_close, this);
  }
  int handle(int event) override {
    // FLTK sends FL_SHORTCUT when the key was not used as ordinary keyboard input. Returning 1
    // without asking the base class keeps an Fl_Return_Button from answering the same Enter with a
    // click of its own.
    if (event == FL_SHORTCUT &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      kit::Event e(kit::ev::enter);
      e.target = kw_;
      post(e);
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }
  kit::Window* kit_window() const { return kw_; }

 private:
  static void on_close(Fl_Widget*, void* self) {
    kit::Event e(kit::ev::close);
    e.target = static_cast<KitWindow*>(self)->kw_;
    post(e);
  }
  kit::Window* kw_;
};

// A field that tells the kit about a click into it.
class KitInput : public Fl_Input {
 public:
  KitInput(kit::Object* o, int x, int y, int w, int h) : Fl_Input(x, y, w, h), o_(o) {}
  int handle(int event) override {
    if (event == FL_PUSH) post(kit::Event(kit::ev::click, o_));
    return Fl_Input::handle(event);
  }

 private:
  kit::Object* o_;
};

// What kind of widget stands for an object; a change of kind makes a new one.
enum class Kind { none, push, dflt, check, toggle, list, combo, field, prompt, group, text, icon, bar };

Kind kind_of(const kit::Object& o) {
  if (auto* b = kit::as<kit::Button>(&o)) {
    switch (b->kind()) {
      case kit::ButtonKind::check: return Kind::check;
      case kit::ButtonKind::toggle: return Kind::toggle;
      // Being the default button is part of the kind because it needs another FLTK class; when it
      // changes, sync_children() replaces the widget.
      default: return b->is_default() ? Kind::dflt : Kind::push;
    }
  }
  if (kit::as<kit::List>(&o)) return Kind::list;
  if (kit::as<kit::ComboBox>(&o)) return Kind::combo;
  if (kit::as<kit::StringField>(&o)) return Kind::field;
  if (kit::as<kit::Prompt>(&o)) return Kind::prompt;
  if (kit::as<kit::Group>(&o)) return Kind::group;
  if (kit::as<kit::TextBox>(&o)) return Kind::text;
  if (kit::as<kit::Icon>(&o)) return Kind::icon;
  if (kit::as<kit::ProgressBar>(&o)) return Kind::bar;
  return Kind::none;
}

struct Widget {
  Fl_Widget* w = nullptr;
  Kind kind = Kind::none;
  std::vector<std::string> lines;  // list and combo items as last shown
};

struct Native {
  KitWindow* win = nullptr;
  std::map<const kit::Object*, Widget> widgets;
};

// Menu labels take '/', '&', '_' and '\' as commands; escape them.
std::string menu_label(const std::string& s) {
  std::string out;
  for (char c : s) {
    // "a/b" becomes "a\/b" and "R&D" becomes "R&&D". Unescaped, '/' would open a submenu and '&'
    // would mark a shortcut letter.
    if (c == '/' || c == '\\' || c == '_') out += '\\';
    if (c == '&') out += '&';
    out += c;
  }
  return out.empty() ? " " : out;
}

void on_button(Fl_Widget*, void* o) { post(kit::Event(kit::ev::click, static_cast<kit::Object*>(o))); }

void on_list(Fl_Widget* w, void* o) {
  auto* list = static_cast<kit::Object*>(o);
  auto* b = static_cast<Fl_Browser*>(w);
  int line = b->value();
  if (line < 1 || line > static_cast<int>(list->children().size())) return;
  post(kit::Event(Fl::event_clicks() ? kit::ev::dclick : kit::ev::click, list->children()[line - 1]));
}

void on_combo(Fl_Widget* w, void* o) {
  auto* combo = static_cast<kit::Object*>(o);
  int i = static_cast<Fl_Choice*>(w)->value();
  // Fl_Choice counts from 0, unlike the browser, and gives -1 when nothing is chosen.
  if (i < 0 || i >= static_cast<int>(combo->children().size())) return;
  post(kit::Event(kit::ev::click, combo->children()[i]));
}

void on_field(Fl_Widget* w, void* o) {
  post(kit::Event(kit::ev::type, static_cast<kit::Object*>(o), static_cast<Fl_Input*>(w)->value()));
}

void on_tick(void* p) {
  auto* t = static_cast<kit::Timer*>(p);
  kit::Event e(kit::ev::tick);
  e.timer = t;
  post(e);
  // FLTK timeouts fire once, so each tick arms the next. repeat_timeout counts from the time the
  // last one was due, which keeps small delays from adding up. An interval of 250 gives 0.25
  // seconds.
  Fl::repeat_timeout(t->interval() / 1000.0, on_tick, p);
}

class FltkBackend : public kit::Backend {
 public:
  ~FltkBackend() override {
    // FLTK holds the bare timer pointers, so the timeouts go first. Deleting a window deletes the
    // widgets in it, and the images follow once no widget uses them; pixels_ is released last,
    // after this body.
    for (kit::Timer* t : ticking_) Fl::remove_timeout(on_tick, t);
    for (auto& [w, n] : natives_) delete n.win;
    for (auto& [b, img] : images_) delete img;
  }

  int open() override {
    if (fl_display) return kit::started;  // FLTK keeps one display per process
    // The display is tried by hand because FLTK's own opening ends the program when it fails,
    // while the kit wants a status back.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return kit::no_display;
    Display* d = XOpenDisplay(name);
    if (!d) return kit::no_display;
    fl_open_display(d);
    fl_font(kFont, kFontSize);
    const char* sample = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The average width of the 52 letters, rounded up: 390 pixels in all give 7.5, so a cell is 8
    // wide. The height gets 8 pixels more than the font, as room for widget frames.
    g_cw = static_cast<int>(std::ceil(fl_width(sample) / 52.0));
    g_ch = fl_height() + 8;
    FL_NORMAL_SIZE = kFontSize;
    return kit::started;
  }

  int screen_width() const override { return g_cw ? Fl::w() / g_cw : 80; }
  int screen_height() const override { return g_ch ? Fl::h() / g_ch : 25; }

  bool wait(kit::EventQueue& queue) override {
    sync();
    while (queue.empty()) {
      // Without a window this waits at most 50 ms for a timer and returns true even if the queue
      // is still empty. With one, the loop goes on until a callback has posted something, since
      // Fl::wait() also returns for events that the kit does not hear of.
      if (natives_.empty()) {  // no window to give input: only timers can
        Fl::wait(0.05);
        return true;
      }
      Fl::wait(1e20);
    }
    return true;
  }

  void shown(kit::Window&) override { dirty_ = true; }
  void changed(kit::Object&) override { dirty_ = true; }

  void hidden(kit::Window& w) override {
    auto it = natives_.find(&w);
    if (it == natives_.end()) return;
    it->second.win->hide();
    delete it->second.win;
    natives_.erase(it);
    Fl::flush();
  }

  void destroyed(kit::Object& o) override {
    // The object is used only as an address to look up, as it is already being destroyed. It is
    // either a window, which takes its whole Native with it, or a widget in one of the windows; an
    // object without a widget, such as a list item, is found in neither place.
    auto it = natives_.find(&o);
    if (it != natives_.end()) {
      delete it->second.win;
      natives_.erase(it);
      return;
    }
    for (auto& [w, n] : natives_) {
      auto wi = n.widgets.find(&o);
      if (wi == n.widgets.end()) continue;
      drop_widget(n, wi->second.w);
      n.widgets.erase(wi);
      return;
    }
  }

  void timer_switched(kit::Timer& t) override {
    // Removing first means that a timer switched on twice has one timeout, not two, and starts a
    // full interval again.
    Fl::remove_timeout(on_tick, &t);
    ticking_.erase(&t);
    if (t.on()) {
      Fl::add_timeout(t.interval() / 1000.0, on_tick, &t);
      ticking_.insert(&t);
    }
  }

  void wait_cursor(bool on) override {
    for (auto& [w, n] : natives_) n.win->cursor(on ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    // Sends the new cursor to the display now, as the program may be busy for a while before it
    // next waits for input.
    Fl::flush();
  }

  unsigned long xid(const kit::Window& w) const {
    auto it = natives_.find(&w);
    return it == natives_.end() ? 0 : fl_xid(it->second.win);
  }

 private:
  // Removes a widget from its group and deletes it, with the entries of the
  // widgets inside it.
  void drop_widget(Native& n, Fl_Widget* w) {
    // FLTK deletes a group's children with it, so their entries must go too or they would point at
    // deleted widgets. The entry of w itself is left alone: the callers still hold it and erase or
    // reset it afterwards.
    if (auto* g = w->as_group()) {
      for (auto it = n.widgets.begin(); it != n.widgets.end();) {
        if (it->second.w != w && g->contains(it->second.w))
          it = n.widgets.erase(it);
        else
          ++it;
      }
    }
    if (Fl_Group* p = w->parent()) p->remove(w);
    delete w;
  }

  Fl_Image* image_of(const kit::Bitmap* b) {
    // Testing the width is enough, because Bitmap sets both sizes to 0 when either is.
    if (!b || b->width() == 0) return nullptr;
    auto it = images_.find(b);
    if (it != images_.end()) return it->second;
    // Fl_RGB_Image does not copy the array it is given, so pixels_ keeps the bytes for as long as
    // the back-end lives. Images are cached by the bitmap's address, and each is converted once.
    auto* data = new std::vector<std::uint8_t>(b->rgba());
    pixels_.emplace_back(data);
    auto* img = new Fl_RGB_Image(data->data(), b->width(), b->height(), 4);
    images_[b] = img;
    return img;
  }

  void sync() {
    if (!dirty_) return;
    dirty_ = false;
    kit::WindowManager* wm = kit::window_manager();
    if (!wm) return;
    const auto& ws = wm->windows();
    // The window list has the current window first; going backwards shows new windows from back to
    // front.
    for (auto it = ws.rbegin(); it != ws.rend(); ++it) sync_window(**it);
    // Bring the current window to the front.
    if (!ws.empty()) {
      auto n = natives_.find(ws.front());
      if (n != natives_.end()) n->second.win->show();
    }
    Fl::flush();
  }

  void sync_window(kit::Window& kw) {
    Native& n = natives_[&kw];
    const kit::Rect& r = kw.region();
    if (!n.win) {
      n.win = new KitWindow(&kw, px_x(r.left), px_y(r.top), px_x(r.width), px_y(r.height));
      // A new FLTK window collects the widgets made after it until end() is called;
      // sync_children() adds them explicitly instead.
      n.win->end();
      n.win->border(kw.frame().border || kw.frame().title ? 1 : 0);
    }
    n.win->copy_label(kw.title().c_str());
    // Only the size is followed. The position is set at creation, so a window that the user has
    // moved stays where it is.
    if (n.win->w() != px_x(r.width) || n.win->h() != px_y(r.height))
      n.win->size(px_x(r.width), px_y(r.height));
    std::map<const kit::Object*, bool> seen;
    sync_children(n, kw, n.win, 0, 0, seen);
    // Removes the widgets of objects that the walk did not meet. drop_widget() may erase other
    // entries of this map, but not the one at the iterator, which therefore stays valid for the
    // erase below.
    for (auto it = n.widgets.begin(); it != n.widgets.end();) {
      if (!seen.count(it->first)) {
        drop_widget(n, it->second.w);
        it = n.widgets.erase(it);
      } else {
        ++it;
      }
    }
    // Shown only after its children exist, so that the window first appears complete.
    if (!n.win->shown()) n.win->show();
    if (kit::Object* f = kw.current_object()) {
      auto wi = n.widgets.find(f);
      if (wi != n.widgets.end() && Fl::focus() != wi->second.w) wi->second.w->take_focus();
    }
    n.win->redraw();
  }

  void sync_children(Native& n, kit::Object& parent, Fl_Group* group, int ox, int oy,
                     std::map<const kit::Object*, bool>& seen) {
    for (kit::Object* c : parent.children()) {
      Kind k = kind_of(*c);
      if (k == Kind::none) continue;
      seen[c] = true;
      Widget& w = n.widgets[c];
      if (w.w && w.kind != k) {
        drop_widget(n, w.w);
        w = Widget{};
      }
      const kit::Rect& r = c->region();
      // FLTK places widgets relative to the window even inside a group, so the parent's origin is
      // added. With 8-pixel cells, a child at 20 tenths in a group at 50 tenths lands at 40 + 16 =
      // 56.
      const int x = ox + px_x(r.left), y = oy + px_y(r.top);
      const int width = std::max(1, px_x(r.width));
      // A closed Fl_Choice is one line high, whatever height the object's region has.
      const int height = (k == Kind::combo) ? g_ch : std::max(1, px_y(r.height));
      if (!w.w) {
        w.w = make(k, c, x, y, width, height);
        w.kind = k;
        group->add(w.w);
      }
      // This has to come before the recursion: resizing an Fl_Group also moves and scales its
      // children, and their own pass then sets them right.
      if (w.w->x() != x || w.w->y() != y || w.w->w() != width || w.w->h() != height)
        w.w->resize(x, y, width, height);
      update(w, *c);
      if (c->has(kit::state::disabled)) w.w->deactivate(); else w.w->activate();
      if (k == Kind::group)
        sync_children(n, *c, static_cast<Fl_Group*>(w.w), x, y, seen);
    }
  }

  Fl_Widget* make(Kind k, kit::Object* o, int x, int y, int w, int h) {
    Fl_Widget* made = nullptr;
    switch (k) {
      case Kind::push: made = new Fl_Button(x, y, w, h); break;
      case Kind::dflt: made = new Fl_Return_Button(x, y, w, h); break;
      case Kind::check: made = new Fl_Check_Button(x, y, w, h); break;
      case Kind::toggle:
        made = new Fl_Button(x, y, w, h);
        made->type(FL_TOGGLE_BUTTON);
        break;
      case Kind::list: {
        auto* b = new Fl_Hold_Browser(x, y, w, h);
        // Turns off the browser's '@' formatting codes, so that item texts appear as written.
        b->format_char(0);
        // With FL_WHEN_NOT_CHANGED a click on the line already selected is reported too; otherwise
        // the kit could miss the second click of a double click.
        b->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
        b->callback(on_list, o);
        return b;
      }
      case Kind::combo: {
        auto* c = new Fl_Choice(x, y, w, h);
        c->callback(on_combo, o);
        c->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
        return c;
      }
      case Kind::field: {
        auto* f = new KitInput(o, x, y, w, h);
        f->when(FL_WHEN_CHANGED);
        f->callback(on_field, o);
        return f;
      }
      case Kind::prompt: {
        auto* b = new Fl_Box(x, y, w, h);
        b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        return b;
      }
      case Kind::group: {
        auto* g = new Fl_Group(x, y, w, h);
        // Like a window, a new group would otherwise swallow the widgets created after it.
        g->end();
        g->box(FL_ENGRAVED_FRAME);
        g->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
        return g;
      }
      case Kind::text: {
        auto* t = new Fl_Multiline_Output(x, y, w, h);
        t->wrap(1);
        return t;
      }
      case Kind::icon: {
        auto* b = new Fl_Box(x, y, w, h);
        return b;
      }
      case Kind::bar: {
        auto* p = new Fl_Progress(x, y, w, h);
        p->selection_color(FL_DARK_BLUE);
        return p;
      }
      case Kind::none: break;
    }
    // Only the button kinds get here; the others have returned with their own callback or none.
    made->callback(on_button, o);
    return made;
  }

  // Copies the object's state into its widget, writing texts, item lists and selections only where
  // they differ, which spares the user's cursor and scroll position. FLTK's value setters do not
  // run callbacks, so nothing done here comes back as an event.
  void update(Widget& w, kit::Object& o) {
    switch (w.kind) {
      case Kind::push:
      case Kind::dflt:
      case Kind::check:
      case Kind::toggle: {
        auto* b = static_cast<Fl_Button*>(w.w);
        // A new widget has a null label, which must not be compared with a string.
        if (!b->label() || o.text() != b->label()) b->copy_label(o.text().c_str());
        if (w.kind == Kind::check || w.kind == Kind::toggle) b->value(o.has(kit::state::checked));
        break;
      }
      case Kind::list: {
        auto* b = static_cast<Fl_Hold_Browser*>(w.w);
        std::vector<std::string> lines;
        for (kit::Object* item : o.children()) {
          // The item's left edge sets its indent, two spaces for each cell: 20 tenths give an
          // indent of 2 and so 4 spaces.
          int indent = item->region().left / 10;
          lines.push_back(std::string(static_cast<std::size_t>(std::max(0, indent)) * 2, ' ') + item->text());
        }
        // Filling the browser again loses its scroll position and selection, so it happens only
        // when a line has changed; the selection is set again below.
        if (lines != w.lines) {
          b->clear();
          for (std::size_t i = 0; i < lines.size(); ++i) {
            b->add(lines[i].c_str());
            if (auto* item = kit::as<kit::Button>(o.children()[i]))
              if (Fl_Image* img = image_of(item->icon())) b->icon(static_cast<int>(i) + 1, img);
          }
          w.lines = lines;
        }
        auto* list = kit::as<kit::List>(&o);
        int current = 0;
        for (std::size_t i = 0; i < o.children().size(); ++i)
          if (o.children()[i] == list->current_item()) current = static_cast<int>(i) + 1;
        if (b->value() != current) b->value(current);
        break;
      }
      case Kind::combo: {
        auto* c = static_cast<Fl_Choice*>(w.w);
        std::vector<std::string> lines;
        for (kit::Object* item : o.children()) lines.push_back(item->text());
        if (lines != w.lines) {
          c->clear();
          for (const std::string& l : lines) c->add(menu_label(l).c_str());
          w.lines = lines;
        }
        auto* combo = kit::as<kit::ComboBox>(&o);
        int current = -1;
        for (std::size_t i = 0; i < o.children().size(); ++i)
          if (o.children()[i] == combo->current_item()) current = static_cast<int>(i);
        // With no current item the choice is left as it is.
        if (current >= 0 && c->value() != current) c->value(current);
        break;
      }
      case Kind::field: {
        auto* f = static_cast<Fl_Input*>(w.w);
        auto* sf = kit::as<kit::StringField>(&o);
        if (sf->limit() > 0) f->maximum_size(sf->limit());
        // After typing, the kit's text normally equals the widget's already. Setting it again
        // would move the cursor while the user is writing.
        if (o.text() != f->value()) f->value(o.text().c_str());
        break;
      }
      case Kind::prompt:
      case Kind::group:
        if (!w.w->label() || o.text() != w.w->label()) w.w->copy_label(o.text().c_str());
        break;
      case Kind::text: {
        auto* t = static_cast<Fl_Multiline_Output*>(w.w);
        if (o.text() != t->value()) t->value(o.text().c_str());
        break;
      }
      case Kind::icon: {
        auto* i = kit::as<kit::Icon>(&o);
        if (Fl_Image* img = image_of(i->bitmap())) {
          w.w->image(img);
        } else if (i->image() != kit::Image::none) {
          // Indexed by the value of kit::Image, so the marks must stay in the order of that
          // enumeration. label() keeps the pointer without copying, which string literals allow.
          static const char* marks[] = {"", "i", "!", "X", "?"};
          w.w->label(marks[static_cast<int>(i->image())]);
          w.w->labelfont(FL_HELVETICA_BOLD);
          w.w->labelsize(g_ch);
          w.w->labelcolor(FL_DARK_BLUE);
          w.w->box(FL_OVAL_FRAME);
        }
        break;
      }
      case Kind::bar: {
        auto* p = static_cast<Fl_Progress*>(w.w);
        auto* pb = kit::as<kit::ProgressBar>(&o);
        p->minimum(static_cast<float>(pb->minimum()));
        p->maximum(static_cast<float>(pb->maximum()));
        p->value(static_cast<float>(pb->value()));
        break;
      }
      case Kind::none: break;
    }
  }

  std::map<const kit::Object*, Native> natives_;
  // Timers with a timeout pending in FLTK, kept so that the destructor can cancel them.
  std::set<kit::Timer*> ticking_;
  std::map<const kit::Bitmap*, Fl_RGB_Image*> images_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> pixels_;
  bool dirty_ = true;
};

FltkBackend* g_backend = nullptr;

}  // namespace

std::unique_ptr<kit::Backend> make_backend() {
  auto b = std::make_unique<FltkBackend>();
  // The caller owns the back-end; this plain pointer only lets window_id() reach the one made
  // last.
  g_backend = b.get();
  return b;
}

int cell_width() { return g_cw; }
int cell_height() { return g_ch; }

// 0 without a back-end or when the window has no FLTK window at the moment, for instance before
// the first sync().
unsigned long window_id(const kit::Window& w) { return g_backend ? g_backend->xid(w) : 0; }

}  // namespace kit::fltk
