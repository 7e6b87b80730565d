#include "backends/gtk/launch_single_instance.h"

namespace playnook::backend::gtk {

namespace {
// The running client's action that a later launch calls, with that launch's token:
// (startup id, activation token), either of them empty when the launch had none.
constexpr const char* kBringForward = "bring-forward";
constexpr const char* kTokenType = "(ss)";
// Ends the run as the menu's Quit does.
constexpr const char* kQuit = "quit";

#if GLIB_CHECK_VERSION(2, 74, 0)
constexpr GApplicationFlags kFlags = G_APPLICATION_DEFAULT_FLAGS;
#else
constexpr GApplicationFlags kFlags = G_APPLICATION_FLAGS_NONE;
#endif

void on_bring_forward(GSimpleAction*, GVariant* parameter, gpointer data) {
  const gchar* startup_id = "";
  const gchar* activation_token = "";
  if (parameter != nullptr && g_variant_is_of_type(parameter, G_VARIANT_TYPE(kTokenType)))
    g_variant_get(parameter, "(&s&s)", &startup_id, &activation_token);
  // Whatever another process sent: the same rule as for this launch's own token.
  static_cast<SingleInstance::Requests*>(data)->bring_forward(
      accepted_launch_token(LaunchToken{startup_id, activation_token}));
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) { static_cast<SingleInstance::Requests*>(data)->quit(); }

// Activation without a token, as a desktop's own D-Bus activation sends it.
void on_activate(GApplication*, gpointer data) {
  static_cast<SingleInstance::Requests*>(data)->bring_forward(LaunchToken{});
}

void add_action(GApplication* application, const char* name, const GVariantType* parameter, GCallback handler,
                gpointer data) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new(name, parameter));
  g_signal_connect(action.get(), "activate", handler, data);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}
}  // namespace

SingleInstance SingleInstance::claim(const std::string& application_id, const LaunchToken& token, Requests requests) {
  SingleInstance instance;
  if (!g_application_id_is_valid(application_id.c_str())) return instance;
  instance.requests_ = std::make_unique<Requests>(std::move(requests));
  // Only registered, never run: g_application_run would read the command line, which the
  // program ignores.
  instance.application_.reset(g_application_new(application_id.c_str(), kFlags));
  GApplication* application = instance.application_.get();
  gpointer data = instance.requests_.get();
  add_action(application, kBringForward, G_VARIANT_TYPE(kTokenType), G_CALLBACK(on_bring_forward), data);
  add_action(application, kQuit, nullptr, G_CALLBACK(on_quit), data);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), data);

  GError* raw_error = nullptr;
  if (!g_application_register(application, nullptr, &raw_error)) {
    GErrorPtr error(raw_error);  // no session bus: this client runs on its own
    instance.application_.reset();
    return instance;
  }
  if (g_application_get_is_remote(application)) {
    g_action_group_activate_action(G_ACTION_GROUP(application), kBringForward,
                                   g_variant_new("(ss)", token.startup_id.c_str(), token.activation_token.c_str()));
    // The call leaves from GDBus's own thread: wait until it is on the bus before exiting.
    if (GDBusConnection* bus = g_application_get_dbus_connection(application))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    instance.handed_over_ = true;
  }
  return instance;
}

void SingleInstance::flush() const {
  if (!application_) return;
  if (GDBusConnection* bus = g_application_get_dbus_connection(application_.get()))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace playnook::backend::gtk
