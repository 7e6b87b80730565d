// One running client per user session: the application id is claimed on the session bus, and a
// later launch hands its launch token to the running client instead of starting a second one.
// The running client also answers the standard requests of the bus interface GLib gives an
// application: activation, and a "quit" action (`gapplication action <id> quit`) that ends the run
// as the menu's Quit does.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "backends/gtk/gobject_ptr.h"
#include "backends/gtk/launch_token.h"

namespace playnook::backend::gtk {

class SingleInstance {
 public:
  // Called on the main thread, from the event loop.
  struct Requests {
    std::function<void(const LaunchToken&)> bring_forward;  // a later launch, or an activation
    std::function<void()> quit;
  };

  // Claims `application_id` on the session bus (before GTK opens the display: a launch that
  // hands over never does). When another process holds the id, this launch's token goes to it
  // and handed_over() is true. Without a session bus, or with an id the bus refuses, the program
  // runs on its own, as it would without this: nothing is written, nothing fails.
  static SingleInstance claim(const std::string& application_id, const LaunchToken& token, Requests requests);

  bool handed_over() const { return handed_over_; }

  // Sends what is still queued for the bus (the answer to a "quit" request, say) before the
  // process ends.
  void flush() const;

 private:
  std::unique_ptr<Requests> requests_;    // the signal handlers' data: its address must not move
  GObjectPtr<GApplication> application_;  // declared last, so it goes before what it calls
  bool handed_over_ = false;
};

}  // namespace playnook::backend::gtk
