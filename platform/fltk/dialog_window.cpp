#include "dialog_window.h"

#include "x11.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dialog_font.h"
#include "dialog_look.h"
#include "dialog_widgets.h"
#include "dialog_window_rules.h"
#include "forms.h"
#include "look_fonts.h"
#include "message_box.h"
#include "picture_cache.h"
#include "window_manager.h"
#include "window_names.h"

namespace nupika::fltk {

namespace {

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
  void TakeOwner();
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
    : Fl_Double_Window(scale.ToPixels(form.ClientSize().width), scale.ToPixels(form.ClientSize().height), form.Title()),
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

TwipPoint DialogWindow::OuterCorner() const {
  const FrameExtents e = ReadFrameExtents(fl_xid(this));
  return {scale_.ToTwips(x() - e.left), scale_.ToTwips(y() - e.top)};
}

void DialogWindow::TakeOwner() {
  // The protocol's window ids are 32 bits wide, whatever Window's type.
  if (const std::optional<std::uint32_t> owner = OwnerId<std::uint32_t>(form_.Owner())) {
    SetOwner(fl_xid(this), static_cast<Window>(*owner));
  }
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
  DecorateAsDialog(fl_xid(this));
  TakeOwner();
  if (WindowManaged()) Fl::add_timeout(kSettleInterval, SettleFrame, this);
  widgets_[static_cast<std::size_t>(form_.FirstFocus())]->take_focus();
  while (shown()) Fl::wait();
}

void DialogWindow::SettleFrame(void* data) {
  // A window manager tells the frame's size only once it has taken the
  // window on, and it puts the client area, not the frame, where the
  // program asked: once the size is known, move the window so that the
  // frame's corner stands at the place and the whole frame is seen. The
  // manager may still be placing it then: look again until it stands.
  auto& window = *static_cast<DialogWindow*>(data);
  const FrameExtents e = ReadFrameExtents(fl_xid(&window));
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
  SampleDialogTexts(form);
  // Whatever FLTK draws in its default face (the message box's button, say)
  // is Japanese too.
  Fl::set_font(FL_HELVETICA, DialogFont());
  DialogWindow window(form, scale);
  window.Run();
}

void ShowDialogMessage(const std::string& title, const std::string& text) {
  DialogWindow* dialog = DialogWindow::current();
  ShowMessageBox(dialog, dialog ? dialog->MessageFontSize() : 11, title, text);
}

}  // namespace nupika::fltk
