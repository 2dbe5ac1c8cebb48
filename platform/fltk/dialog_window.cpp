#include "dialog_window.h"

#include "forms.h"
#include "x11.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dialog_look.h"
#include "dialog_window_rules.h"
#include "fonts.h"
#include "look_fonts.h"
#include "picture_cache.h"
#include "window_names.h"

namespace nupika::fltk {

namespace {

// Every text the dialog shows in the default font must have its glyphs:
// the form's own texts, set before the first font is made.
std::string g_japanese_sample;

std::string DefaultFontTexts(const DialogForm& form) {
  std::string texts;
  for (const DialogElement& e : form.Elements()) {
    if (e.font == ElementFont::Dialog && e.kind != ElementKind::Picture) texts += e.text;
  }
  return texts;
}

// FLTK draws with the one font it is given: it has to be Japanese, and a
// proportional one where there is any, as the captions were sized for.
// The faces in the order dialog_look.h gives, where installed. Fontconfig is
// asked once, however many fonts are made from its answer.
Fl_Font JapaneseFont(ElementFont element_font) {
  static const std::string proportional = JapaneseSans(g_japanese_sample.c_str(), true);
  static const std::string any = JapaneseSans(g_japanese_sample.c_str(), false);
  const FontLook look = LookOf(element_font);
  return FontFor(FacesByName(proportional.c_str(), any.c_str()), look.bold ? 'B' : ' ');
}

Fl_Font DialogFont() { return JapaneseFont(ElementFont::Dialog); }

Fl_Color ToColor(const Rgb& c) { return fl_rgb_color(c.r, c.g, c.b); }

// A frame round its controls, with its caption set into the top line as a
// group box has it; its inside takes the dialog's colour.
class Panel final : public Fl_Group {
 public:
  Panel(int x, int y, int w, int h, const char* caption) : Fl_Group(x, y, w, h) {
    copy_label(caption);
    align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  }

 protected:
  void draw() override {
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_color(color());
      fl_rectf(x(), y(), w(), h());
      const bool captioned = label() && *label();
      fl_font(labelfont(), labelsize());
      const int line = captioned ? fl_height() / 2 : 0;
      fl_draw_box(FL_ENGRAVED_FRAME, x(), y() + line, w(), h() - line, color());
      if (captioned) {
        const int tw = static_cast<int>(fl_width(label()));
        fl_color(color());
        fl_rectf(x() + 6, y(), tw + 4, fl_height());
        fl_color(labelcolor());
        fl_draw(label(), x() + 8, y() + fl_height() - fl_descent());
      }
      for (int i = 0; i < children(); ++i) draw_child(*child(i));
    } else {
      for (int i = 0; i < children(); ++i) update_child(*child(i));
    }
  }
};

// A check box that can also show the greyed state an edited file may ask
// for: checked, with the mark drawn grey.
class CheckBox final : public Fl_Check_Button {
 public:
  CheckBox(int x, int y, int w, int h, const char* caption) : Fl_Check_Button(x, y, w, h) { copy_label(caption); }

  void Show(int state) {
    value(state != 0);
    selection_color(state == 2 ? FL_DARK3 : FL_FOREGROUND_COLOR);
    redraw();
  }
};

class DialogWindow final : public Fl_Double_Window {
 public:
  DialogWindow(DialogForm& form, const DeviceScale& scale);
  ~DialogWindow() override;

  void Run();
  static DialogWindow* current() { return current_; }
  int MessageFontSize() const { return scale_.PointsToPixels(LookOf(ElementFont::Dialog).points); }

 private:
  Fl_Widget* Build(const DialogElement& e, const PixelRect& r, const LookFonts<Fl_Font>& fonts);
  int ElementOf(const Fl_Widget* w) const;
  void ShowBoxes();
  // The outer window's corner on the screen, frame included.
  TwipPoint OuterCorner() const;
  struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
  };
  Extents FrameExtents() const;
  void DecorateAsDialog();
  void TakeOwner();
  bool WindowManaged() const;
  static void SettleFrame(void* data);
  // A window manager may take a while to frame a window, or never say.
  static constexpr double kSettleInterval = 0.02;
  static constexpr int kSettlePolls = 250;
  int settle_polls_ = 0;
  int steady_polls_ = 0;
  std::optional<PixelRect> settled_;  // where the client area goes, frame known
  static int Dispatch(int event, Fl_Window* window);
  static void Clicked(Fl_Widget* widget, void* data);

  DialogForm& form_;
  const DeviceScale scale_;  // the display's, as Xft.dpi gives it
  std::vector<Fl_Widget*> widgets_;
  static DialogWindow* current_;
};

DialogWindow* DialogWindow::current_ = nullptr;

DialogWindow::DialogWindow(DialogForm& form, const DeviceScale& scale)
    : Fl_Double_Window(scale.ToPixels(form.ClientSize().width), scale.ToPixels(form.ClientSize().height),
                       form.Title()),
      form_(form),
      scale_(scale) {
  end();
  current_ = this;
  const Fl_Color pink = ToColor(form.Background());
  color(pink);
  box(FL_FLAT_BOX);
  size_range(w(), h(), w(), h());  // a fixed border: no resizing
  callback([](Fl_Widget*, void*) { current_->form_.Close(); });

  const LookFonts<Fl_Font> fonts(JapaneseFont);
  const auto& elements = form.Elements();
  widgets_.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const DialogElement& e = elements[i];
    Fl_Group::current(nullptr);
    Fl_Widget* widget = Build(e, scale_.ToPixels(ClientRect(elements, static_cast<int>(i))), fonts);
    // In table order within the parent: a later control is drawn over an earlier one.
    Fl_Group* parent = e.parent < 0 ? static_cast<Fl_Group*>(this)
                                    : static_cast<Fl_Group*>(widgets_[static_cast<std::size_t>(e.parent)]);
    parent->add(widget);
    widgets_.push_back(widget);
  }
  Fl_Group::current(nullptr);
}

DialogWindow::~DialogWindow() {
  if (current_ == this) current_ = nullptr;
}

Fl_Widget* DialogWindow::Build(const DialogElement& e, const PixelRect& r, const LookFonts<Fl_Font>& fonts) {
  const Fl_Color pink = color();
  const Fl_Font font = fonts.For(e);
  Fl_Widget* w = nullptr;
  switch (e.kind) {
    case ElementKind::Panel:
      w = new Panel(r.x, r.y, r.w, r.h, e.text);
      break;
    case ElementKind::Picture: {
      auto* box = new Fl_Box(r.x, r.y, r.w, r.h);
      box->box(FL_NO_BOX);
      if (const Fl_RGB_Image* image = PictureImage(e.picture, scale_)) box->image(const_cast<Fl_RGB_Image*>(image));
      box->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
      w = box;
      break;
    }
    case ElementKind::Text: {
      Fl_Input* input = e.read_only ? new Fl_Output(r.x, r.y, r.w, r.h) : new Fl_Input(r.x, r.y, r.w, r.h);
      input->box(FL_FLAT_BOX);
      input->textfont(font);
      input->value(e.text);
      input->position(0);  // the start of the text in view, not its end
      w = input;
      break;
    }
    case ElementKind::CheckBox: {
      auto* check = new CheckBox(r.x, r.y, r.w, r.h, e.text);
      check->box(FL_FLAT_BOX);
      check->down_box(FL_DOWN_BOX);
      check->callback(Clicked, this);
      w = check;
      break;
    }
    case ElementKind::Button: {
      auto* button = new Fl_Button(r.x, r.y, r.w, r.h);
      button->copy_label(e.text);
      if (e.face) button->color(ToColor(*e.face));
      button->callback(Clicked, this);
      w = button;
      break;
    }
  }
  if (e.kind != ElementKind::Button) w->color(pink);  // buttons keep the system's face or their own
  const int size = scale_.PointsToPixels(LookOf(e.font).points);
  w->labelfont(font);
  w->labelsize(size);
  if (e.kind == ElementKind::Text) static_cast<Fl_Input*>(w)->textsize(size);
  return w;
}

int DialogWindow::ElementOf(const Fl_Widget* w) const {
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    if (widgets_[i] == w) return static_cast<int>(i);
  }
  return -1;
}

void DialogWindow::ShowBoxes() {
  const auto& elements = form_.Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].kind == ElementKind::CheckBox) {
      static_cast<CheckBox*>(widgets_[i])->Show(form_.CheckValue(static_cast<int>(i)));
    }
  }
}

DialogWindow::Extents DialogWindow::FrameExtents() const {
  Extents e;
  const Window xid = fl_xid(this);
  if (!xid) return e;
  const Atom atom = XInternAtom(fl_display, "_NET_FRAME_EXTENTS", True);
  if (atom == 0) return e;  // no window manager ever spoke of frames
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, xid, atom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count == 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    e = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  }
  if (data) XFree(data);
  return e;
}

TwipPoint DialogWindow::OuterCorner() const {
  const Extents e = FrameExtents();
  return {scale_.ToTwips(x() - e.left), scale_.ToTwips(y() - e.top)};
}

void DialogWindow::DecorateAsDialog() {
  const Window xid = fl_xid(this);
  if (!xid) return;
  // A dialog's frame: a title with the close box, no minimise or maximise.
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints = {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};  // move, close; border, title, menu
  const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
  const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(fl_display, xid, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog),
                  1);
}

void DialogWindow::TakeOwner() {
  // The protocol's window ids are 32 bits wide, whatever Window's type.
  const std::optional<std::uint32_t> owner = OwnerId<std::uint32_t>(form_.Owner());
  if (!owner) return;
  // A number that names no window is ignored: ask the server, and swallow
  // the error it answers a stranger with.
  XSync(fl_display, False);
  static bool bad = false;
  bad = false;
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    bad = true;
    return 0;
  });
  XWindowAttributes attributes;
  const Status known = XGetWindowAttributes(fl_display, static_cast<Window>(*owner), &attributes);
  XSync(fl_display, False);
  XSetErrorHandler(previous);
  if (known && !bad) XSetTransientForHint(fl_display, fl_xid(this), static_cast<Window>(*owner));
}

void DialogWindow::Run() {
  form_.Load();
  ShowBoxes();
  // The client area's corner goes where the outer window's is asked to:
  // with no frame known yet, the frame is taken to be none (a window
  // manager keeps the frame's corner at the asked place).
  const TwipPoint place = form_.OpeningPlace(scale_.ToTwips(w(), h()));
  position(scale_.ToPixels(place.x), scale_.ToPixels(place.y));
  Fl::event_dispatch(Dispatch);
  Fl_Window::default_xclass(kWindowInstance);  // the message box's class too
  show();
  NameWindow(fl_xid(this), form_.Title());
  DecorateAsDialog();
  TakeOwner();
  if (WindowManaged()) Fl::add_timeout(kSettleInterval, SettleFrame, this);
  widgets_[static_cast<std::size_t>(form_.FirstFocus())]->take_focus();
  while (shown()) Fl::wait();
}

bool DialogWindow::WindowManaged() const {
  const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return found;
}

void DialogWindow::SettleFrame(void* data) {
  // A window manager tells the frame's size only once it has taken the
  // window on, and it puts the client area, not the frame, where the
  // program asked: once the size is known, move the window so that the
  // frame's corner stands at the place and the whole frame is seen. The
  // manager may still be placing it then: look again until it stands.
  auto& window = *static_cast<DialogWindow*>(data);
  const Extents e = window.FrameExtents();
  const bool framed = e.left || e.top || e.right || e.bottom;
  if (framed && !window.settled_) {
    const DeviceScale& scale = window.scale_;
    const TwipPoint place =
        window.form_.OpeningPlace(scale.ToTwips(window.w() + e.left + e.right, window.h() + e.top + e.bottom));
    window.settled_ = PixelRect{scale.ToPixels(place.x) + e.left, scale.ToPixels(place.y) + e.top, 0, 0};
  }
  if (window.settled_) {
    const PixelRect& at = *window.settled_;
    if (window.x() == at.x && window.y() == at.y) {
      if (++window.steady_polls_ >= 5) return;  // it stays: done
    } else {
      window.steady_polls_ = 0;
      window.position(at.x, at.y);
    }
  }
  if (++window.settle_polls_ < kSettlePolls) Fl::repeat_timeout(kSettleInterval, SettleFrame, data);
}

void DialogWindow::Clicked(Fl_Widget* widget, void* data) {
  auto& window = *static_cast<DialogWindow*>(data);
  window.form_.Press(window.ElementOf(widget), window.OuterCorner());
  // The rule may have changed any box, the clicked one too: it shows what
  // the rule left, not what the widget made of the click.
  window.ShowBoxes();
}

PressedKey PressedOf(int key) {
  switch (key) {
    case FL_Tab:
      return PressedKey::Tab;
    case FL_Escape:
      return PressedKey::Escape;
    case FL_Enter:
    case FL_KP_Enter:
      return PressedKey::Enter;
    case ' ':
      return PressedKey::Space;
    default:
      return PressedKey::Other;
  }
}

DialogKey KeyOf(int key, int state) { return DialogKeyOf(PressedOf(key), state & FL_SHIFT, state & FL_ALT); }

int DialogWindow::Dispatch(int event, Fl_Window* window) {
  DialogWindow* dialog = current_;
  if (dialog && window == dialog && event == FL_KEYBOARD) {
    const KeyEffect effect =
        dialog->form_.Key(KeyOf(Fl::event_key(), Fl::event_state()), dialog->ElementOf(Fl::focus()));
    const bool spent = CarryOut(
        effect, [dialog](int element) { dialog->widgets_[static_cast<std::size_t>(element)]->take_focus(); },
        [dialog] { dialog->ShowBoxes(); });
    if (spent) return 1;
  }
  return Fl::handle_(event, window);
}

}  // namespace

void RunDialogWindow(DialogForm& form, const DeviceScale& scale) {
  g_japanese_sample = DefaultFontTexts(form);
  // Whatever FLTK draws in its default face (the message box's button, say)
  // is Japanese too.
  Fl::set_font(FL_HELVETICA, DialogFont());
  DialogWindow window(form, scale);
  window.Run();
}

void ShowDialogMessage(const std::string& title, const std::string& text) {
  fl_message_title(title.c_str());
  fl_message_font(DialogFont(), DialogWindow::current() ? DialogWindow::current()->MessageFontSize() : 11);
  fl_close = kMessageCloseCaption;
  // Not under the pointer: over the dialog, below.
  fl_message_hotspot(0);
  // The box is FLTK's own: once it is up, name it as the dialog is named,
  // tell the window manager it belongs to the dialog, and put it over the
  // dialog's middle.
  Fl::add_timeout(0, [](void*) {
    Fl_Window* dialog = DialogWindow::current();
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
      if (w == dialog || !w->shown() || !w->label()) continue;
      NameWindow(fl_xid(w), w->label());
      if (!dialog || !dialog->shown()) continue;
      XSetTransientForHint(fl_display, fl_xid(w), fl_xid(dialog));
      PixelRect area;
      Fl::screen_work_area(area.x, area.y, area.w, area.h, dialog->x() + dialog->w() / 2,
                           dialog->y() + dialog->h() / 2);
      const PixelRect place =
          MessagePlace({dialog->x(), dialog->y(), dialog->w(), dialog->h()}, w->w(), w->h(), area);
      w->position(place.x, place.y);
    }
  });
  fl_alert("%s", text.c_str());
}

}  // namespace nupika::fltk
