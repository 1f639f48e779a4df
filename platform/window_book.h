#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/form.h"
#include "platform/interaction.h"
#include "platform/provider.h"
#include "platform/runtime.h"

namespace platform {

// What a provider keeps of each loaded form's window, whatever the system.
struct KeptWindow {
  Form* form = nullptr;
  // Made and shown when the loop next presents, at the place the form has by then.
  bool pendingShow = true;
  // The whole client area goes to the screen again.
  bool needsPresent = true;
  // The client area is drawn at this scale; mouse positions are divided by it.
  int scale = 1;
};

// A provider's windows by form: the bookkeeping every provider shares. A form's window is made
// and shown only when the loop next presents (never inside the handler that loaded the form),
// drawn whole before it shows, and then presented where its form changed.
template <class W>
class WindowBook {
 public:
  using Map = std::map<Form*, std::unique_ptr<W>>;

  void open(Form& form) {
    auto w = std::make_unique<W>();
    w->form = &form;
    windows_[&form] = std::move(w);
  }

  W* find(const Form& form) const {
    auto it = windows_.find(const_cast<Form*>(&form));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // Takes the form's window out of the book, for the caller to destroy its system window; null
  // when the form has none. A press begun on it is forgotten.
  std::unique_ptr<W> close(Form& form, Interaction* interaction) {
    auto it = windows_.find(&form);
    if (it == windows_.end()) return nullptr;
    if (interaction) interaction->cancel(form);
    if (newest_ == &form) newest_ = nullptr;
    std::unique_ptr<W> w = std::move(it->second);
    windows_.erase(it);
    return w;
  }

  // Makes the windows not shown yet (`make(w)`, which raises a run-time error when it cannot),
  // draws each whole (`present(w, true)`) and shows it (`show(w)`); then presents every window
  // whose form changed (`present(w, whole)`, which clears needsPresent). Nothing more once the
  // program has ended.
  template <class Make, class Present, class Show>
  void presentChanges(Runtime& rt, Make make, Present present, Show show) {
    // Not a structured binding: clang before 16 (Emscripten's) cannot capture one in a lambda.
    for (auto& entry : windows_) {
      std::unique_ptr<W>& w = entry.second;
      if (!w->pendingShow) continue;
      if (!rt.dispatch([&] { make(*w); })) return;
      w->pendingShow = false;
      newest_ = w->form;
      present(*w, true);
      show(*w);
      w->needsPresent = true;
    }
    if (rt.ended()) return;
    for (auto& [form, w] : windows_)
      if (w->needsPresent || form->dirty()) present(*w, w->needsPresent);
  }

  // The form whose window was shown last, while it is loaded.
  Form* newest() const { return newest_; }

  Map& all() { return windows_; }
  const Map& all() const { return windows_; }

 private:
  Map windows_;
  Form* newest_ = nullptr;
};

// What every provider with windows holds: its windows, the mouse and keys on them, its sound, and
// whether it could start at all.
template <class W>
class WindowedProvider : public Provider {
 public:
  // False when no window can be opened; problem() then says why in one line.
  bool ok() const { return ok_; }
  const std::string& problem() const { return problem_; }

  // The window itself is made when it is first shown, at the place the form has by then: a
  // window manager places a new window where it is asked to, but not one moved before mapping.
  void openWindow(Form& form) override { windows_.open(form); }
  MediaBackend& mediaBackend() override { return *media_; }

 protected:
  bool ok_ = false;
  std::string problem_;
  WindowBook<W> windows_;
  std::unique_ptr<MediaBackend> media_;
  std::unique_ptr<Interaction> interaction_;
  Runtime* rt_ = nullptr;
};

}  // namespace platform
