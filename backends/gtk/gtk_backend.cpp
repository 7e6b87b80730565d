#include "backends/gtk/gtk_backend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <map>
#include <string>

#include "backends/gtk/gobject_ptr.h"
#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/launch_app_identity.h"
#include "backends/gtk/launch_feedback.h"
#include "backends/gtk/rendering_mode.h"
#include "backends/gtk/scheme_assets.h"
#include "backends/gtk/window_menu_bar.h"
#include "runtime/backend_rules/placement.h"
#include "runtime/base/main_thread.h"
#include "runtime/host/app_handle.h"

namespace playnook::backend::gtk {

namespace {

std::string css_color(const Color& color) {
  return "rgba(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
         std::to_string(color.a / 255.0) + ")";
}

constexpr const char* kDownloadsNotSaved = "Downloads are not saved in Playnook Arcade";

int whole(double logical) { return static_cast<int>(std::lround(logical)); }

// No page ever gets a new window: window.open returns null.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

WebKitUserContentManager* make_content_manager(GtkBackend& backend, WindowRecord& record,
                                               const WindowSettings& settings) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::vector<std::string> scripts;
  if (backend.config().startup_scripts) scripts = backend.config().startup_scripts(settings.label, settings.label);
  scripts.insert(scripts.end(), settings.top_frame_scripts.begin(), settings.top_frame_scripts.end());
  connect_script_messages(record, manager);
  prepare_pages_leaving(manager);
  for (const std::string& source : scripts) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

// `related` (may be null): a web view of this application whose page process the new one shares.
GtkWidget* make_view(GtkBackend& backend, WindowRecord& record, const WindowSettings& settings,
                     WebKitSettings* web_settings, WebKitWebView* related) {
  GObjectPtr<WebKitUserContentManager> manager(make_content_manager(backend, record, settings));
  const GObjectPtr<WebKitWebsitePolicies> policies = policies_letting_media_play();
  if (related != nullptr)
    return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", web_settings,
                                   "user-content-manager", manager.get(), "website-policies", policies.get(), nullptr));
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context(), "settings", web_settings,
                                 "user-content-manager", manager.get(), "website-policies", policies.get(), nullptr));
}

void apply_window_background(GtkWidget* window, const Color& color) {
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  const std::string css = "window { background-color: " + css_color(color) + "; }";
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The menu bar takes the window's dark colour with light text, so it reads as part of the window.
void style_menu_bar(GtkWidget* bar, const Color& background) {
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  const std::string css = "menubar { background-color: " + css_color(background) +
                          "; color: rgba(255,255,255,0.85); border-bottom: 1px solid rgba(217,70,239,0.18); }";
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(bar), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The primary monitor's full bounds (not the work area), in physical pixels, and its scale.
void centre_window(GtkWindow* window, const Size& inner) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);  // logical pixels
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const backend_rules::DisplayBounds physical{std::int64_t{geometry.x} * scale, std::int64_t{geometry.y} * scale,
                                              std::int64_t{geometry.width} * scale,
                                              std::int64_t{geometry.height} * scale};
  const backend_rules::LogicalPosition position =
      backend_rules::centre_on_display(physical, scale, inner.width, inner.height);
  gtk_window_move(window, whole(position.x), whole(position.y));
}

// Shows `window` at once and sends the request to the display server now, with the window's
// background set on the native window, so that the server fills it with that colour when it
// maps it, before the toolkit's first frame.
void map_in_background_colour(GtkWindow* window, const std::optional<Color>& colour) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (colour) {
    gtk_widget_realize(widget);
    const GdkRGBA rgba = to_rgba(*colour);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(widget), &rgba);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  gtk_widget_show(widget);
  gdk_display_flush(gtk_widget_get_display(widget));
}

bool has_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & flag) != 0;
}

}  // namespace

GtkBackend::GtkBackend(BackendConfig config, LaunchToken launch) : config_(std::move(config)) {
  // GTK is initialised by make_gtk_backend, which checks for a display first.
  instance_ = SingleInstance::claim(config_.application_id, launch,
                                    {[this](const LaunchToken& later) { bring_forward(later); }, [this] { quit(); }});
  if (instance_.handed_over()) return;  // the running client answers this launch: no windows
  adopt_application_id(config_.application_id);
  name_sound_streams(config_.application_name, config_.application_id);
  // The launch feedback ends when the window it is for comes forward (the first focus request),
  // not when the first window maps.
  gtk_window_set_auto_startup_notification(FALSE);
  if (!launch.empty()) launch_ = std::move(launch);
  set_default_icon();
  frame_.ask();  // answered while the splash comes up
  // The web context is created when the first window needs it: after that window is on screen.
  menu_actions_ = make_menu_actions();
}

GtkBackend::~GtkBackend() = default;

WindowRecord* GtkBackend::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowRecord* GtkBackend::find(WebKitWebView* view) {
  for (auto& [label, record] : windows_)
    if (record->view == view) return record.get();
  return nullptr;
}

Status GtkBackend::show_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  gtk_widget_show(GTK_WIDGET(record->window));
  return success();
}

Status GtkBackend::focus_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (launch_) {
    const LaunchToken launch = std::move(*launch_);
    launch_.reset();
    present_for_launch(record->window, launch, false);
  } else {
    gtk_window_present(record->window);
  }
  return success();
}

Status GtkBackend::close_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  // As a user's close request: delete-event, then destruction (nothing intercepts it).
  gtk_window_close(record->window);
  return success();
}

Status GtkBackend::hide_window(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  gtk_widget_hide(GTK_WIDGET(record->window));
  return success();
}

Status GtkBackend::start_dragging(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(record->window, 1, x, y, gtk_get_current_event_time());
  return success();
}

Status GtkBackend::toggle_maximize(std::string_view label) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  if (gtk_window_is_maximized(record->window))
    gtk_window_unmaximize(record->window);
  else
    gtk_window_maximize(record->window);
  return success();
}

Status GtkBackend::evaluate_script(std::string_view label, const std::string& script) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  WindowRecord* record = find(label);
  if (!record) return Error{"window not found"};
  webkit_web_view_evaluate_javascript(record->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return success();
}

void GtkBackend::window_destroyed(WindowRecord* record) {
  const std::string label = record->label;
  forget_pending_unlock(*record);
  // Signal sources that outlive the window must not call back into the freed record.
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), record);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(record->view), record);
  if (record->notice_view != nullptr)
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(record->notice_view), record);
  record->events->destroyed();
  windows_.erase(label);  // frees the record
  if (host_) host_->window_destroyed(label);
}

void GtkBackend::emit_window_event(const WindowRecord& record, std::string_view event, const nlohmann::json& payload) {
  if (host_) host_->events().emit(std::string(event), payload, record.label);
}

namespace {

// A compiled-in PNG icon as a pixbuf of its declared size; null (and the size left out) when it
// does not decode to that size.
GObjectPtr<GdkPixbuf> decode_png_icon(const PngIcon& icon) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(icon.png.data()),
                                               icon.png.size(), nullptr) != FALSE;
  if (gdk_pixbuf_loader_close(loader.get(), nullptr) == FALSE || !written) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) != icon.side || gdk_pixbuf_get_height(pixbuf) != icon.side)
    return nullptr;
  return ref(pixbuf);
}

}  // namespace

void GtkBackend::set_default_icon() {
  // Every size: the window manager, the dock and the About panel each pick the one they draw best.
  std::vector<GObjectPtr<GdkPixbuf>> pixbufs;
  const RgbaIcon& icon = config_.default_icon;
  if (icon.width != 0 &&
      icon.pixels.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    // The compiled-in pixels are used in place, without a copy.
    pixbufs.emplace_back(gdk_pixbuf_new_from_data(icon.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                  icon.height, icon.width * 4, nullptr, nullptr));
  }
  for (const PngIcon& larger : config_.larger_icons) {
    if (GObjectPtr<GdkPixbuf> decoded = decode_png_icon(larger)) pixbufs.push_back(std::move(decoded));
  }
  GList* list = nullptr;
  for (const auto& pixbuf : pixbufs) list = g_list_append(list, pixbuf.get());
  if (list != nullptr) gtk_window_set_default_icon_list(list);
  g_list_free(list);
}

WebKitWebContext* GtkBackend::web_context() {
  if (!web_context_) create_web_context();
  return web_context_.get();
}

WebKitSettings* GtkBackend::web_settings() {
  if (!web_context_) create_web_context();
  return settings_.get();
}

void GtkBackend::create_web_context() {
  const RenderingMode rendering = choose_rendering_mode(has_gpu_render_node());
  prepare_engine_renderer(rendering);
  const std::string& name = config_.data_directory_name;
  GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
  GObjectPtr<WebKitWebsiteDataManager> data_manager(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(),
                                               "base-cache-directory", cache_dir.get(), nullptr)));
  // Without persistent storage the engine keeps cookies in memory only.
  GCharPtr cookie_file(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
  g_mkdir_with_parents(data_dir.get(), 0700);
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager.get()),
                                               cookie_file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  web_context_.reset(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(), nullptr)));
  register_asset_scheme(web_context_.get(), config_.answer_asset);
  register_ipc_scheme(*this, web_context_.get());
  // Nothing is ever saved to disk: every download is cancelled as soon as it starts, and the
  // window of the page that asked says so (an export button that did nothing looked broken).
  g_signal_connect(web_context_.get(), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                     webkit_download_cancel(download);
                     WebKitWebView* view = webkit_download_get_web_view(download);
                     WindowRecord* record = view != nullptr ? static_cast<GtkBackend*>(self)->find(view) : nullptr;
                     if (record != nullptr) show_window_note(*record, kDownloadsNotSaved);
                   }),
                   this);
  settings_.reset(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings_.get(), rendering.acceleration);
  webkit_settings_set_enable_developer_extras(settings_.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings_.get(), FALSE);
}

Status GtkBackend::create_window(const WindowSettings& settings) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (find(settings.label)) return Error{"a window labelled `" + settings.label + "` already exists"};
  auto record = std::make_unique<WindowRecord>();
  record->backend = this;
  record->label = settings.label;
  record->system_address_command = settings.system_address_command;
  record->view_background = settings.webview_background;
  record->page_canvas = settings.page_canvas;
  record->load = std::make_unique<backend_rules::PageLoadTracker>(
      settings.on_trouble,
      [this, label = settings.label, handler = settings.on_page_load](PageLoadEvent event, std::string_view address) {
        if (handler && host_ != nullptr) handler(host_->handle_for(label), std::string(address), event);
      });
  record->events = std::make_unique<host::WindowEvents>(
      [this, raw = record.get()](std::string_view event, const nlohmann::json& payload) {
        emit_window_event(*raw, event, payload);
      },
      [this](std::chrono::milliseconds delay, std::function<void()> task) { run_after(delay, std::move(task)); });
  record->creation = windows_created_++;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  record->window = GTK_WINDOW(window);
  give_page_first_look_at_keys(*record);
  gtk_window_set_title(record->window, settings.title.c_str());
  gtk_window_set_decorated(record->window, settings.decorations ? TRUE : FALSE);
  gtk_window_set_keep_above(record->window, settings.always_on_top ? TRUE : FALSE);
  gtk_window_set_focus_on_map(record->window, settings.focused ? TRUE : FALSE);
  if (settings.window_background) apply_window_background(window, *settings.window_background);

  const Size inner = backend_rules::clamped_inner_size(settings);
  record->always_on_top = settings.always_on_top;
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), with_full_screen_hint(*record, column));
  // The menu bar sits above the web view, so the window grows by its height and the page keeps
  // the inner size it asked for. A frameless window has no place for one; its shortcuts still work.
  int bar_height = 0;
  if (config_.menu) {
    if (settings.decorations) {
      GtkWidget* bar = build_menu_bar(*config_.menu, menu_actions_);
      if (settings.window_background) style_menu_bar(bar, *settings.window_background);
      gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
      gtk_widget_show_all(bar);
      gtk_widget_get_preferred_height(bar, nullptr, &bar_height);
      record->menu_bar = bar;
      record->menu_bar_height = bar_height;
    }
    install_menu_shortcuts(record->window, *config_.menu, menu_actions_);
  }
  gtk_widget_show(column);

  if (settings.resizable) {
    const Size first = first_window_size(record->window, inner, settings.min_inner_size, bar_height, frame_);
    gtk_window_set_default_size(record->window, whole(first.width), whole(first.height) + bar_height);
    if (settings.decorations && !settings.visible)
      fit_again_when_the_frame_is_known(*this, settings.label, inner, settings.min_inner_size, bar_height);
  } else {
    // A window that cannot be resized takes the size its content asks for: asked on the column,
    // which holds the web view even before the view is shown.
    gtk_widget_set_size_request(column, whole(inner.width), whole(inner.height) + bar_height);
    gtk_window_set_resizable(record->window, FALSE);
  }
  if (settings.min_inner_size || settings.max_inner_size) {
    GdkGeometry hints{};
    int mask = 0;
    if (settings.min_inner_size) {
      hints.min_width = whole(settings.min_inner_size->width);
      hints.min_height = whole(settings.min_inner_size->height) + bar_height;
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_inner_size) {
      hints.max_width = whole(settings.max_inner_size->width);
      hints.max_height = whole(settings.max_inner_size->height) + bar_height;
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(record->window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  }
  if (settings.centered) {
    centre_window(record->window, inner);
  } else {
    // Where the window manager has no placement rule of its own, centre it as a desktop would.
    gtk_window_set_position(record->window, GTK_WIN_POS_CENTER);
  }
  // On X11 the click that activates an inactive window is delivered to it as well, so
  // accept_first_mouse needs nothing here. The window manager's title bar is opaque and the page
  // starts below it, which is what title_bar_style asks for: it needs nothing here either.

  // A window shown at creation is on screen in its background colour before the engine's start-up
  // (the web context, the view, the page process), which it does not need for that.
  if (settings.visible) map_in_background_colour(record->window, settings.window_background);

  // One page process for the application's windows: a second process would start (and pay for
  // its start-up) while the site loads behind the splash.
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.begin()->second->view;
  GtkWidget* view = make_view(*this, *record, settings, web_settings(), related);
  record->view = WEBKIT_WEB_VIEW(view);
  if (settings.webview_background) {
    const GdkRGBA rgba = to_rgba(*settings.webview_background);
    webkit_web_view_set_background_color(record->view, &rgba);
  }
  gtk_box_pack_start(GTK_BOX(column), view, TRUE, TRUE, 0);

  WindowRecord* raw = record.get();
  connect_window_events(*raw);
  connect_file_drops(*raw);
  g_signal_connect(view, "create", G_CALLBACK(on_create), raw);
  leave_full_screen_when_page_process_ends(*raw);
  refuse_printing(raw->view);
  ask_page_behind_keys(*raw);
  connect_page_loads(*raw);
  // Before the guard: a navigation handed to the system is no navigation of the page's.
  connect_system_addresses(*raw);
  connect_app_page_guard(*raw);
  connect_mouse_back_button(*raw, view);
  take_back_key_from_pages(*raw, raw->view);
  follow_page_canvas(*raw);
  keep_repainting_after_pointer_lock(raw->view);
  keep_letter_f_in_element_full_screen(*raw);
  let_escape_end_pointer_lock_too(*raw);
  show_hint_over_window_full_screen(*raw);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* rec = static_cast<WindowRecord*>(data);
                     rec->backend->window_destroyed(rec);
                   }),
                   raw);
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* rec = static_cast<WindowRecord*>(data);
                     rec->events->close_requested();
                     // Nothing vetoes a close; the last window's page may still say goodbye first.
                     return rec->backend->close_requested(*rec) ? TRUE : FALSE;
                   }),
                   raw);

  windows_.emplace(settings.label, std::move(record));
  if (host_) {
    host_->window_created(settings.label);
    host::announce_window_created(host_->events(), settings.label);
  }

  if (settings.visible) {
    show_view_once_committed(*raw);
  } else {
    gtk_widget_show(view);
    // The page's first script reads the size the window will have when it is shown, and the page
    // runs at full speed until then.
    lay_out_hidden_window(raw->window);
    run_hidden_view_as_visible(*raw);
  }
  if (const auto* page = std::get_if<AppPage>(&settings.content)) {
    load_for_application(*raw, "kestrel://localhost/" + page->path);
  } else {
    load_for_application(*raw, std::get<ExternalUrl>(settings.content).url);
  }
  if (settings.visible && settings.focused) gtk_window_present(raw->window);
  return success();
}

MenuActions GtkBackend::make_menu_actions() {
  MenuActions actions;
  actions.quit = [this] { quit(); };
  actions.close_focused_window = [](GtkWindow* window) { gtk_window_close(window); };
  actions.minimize_focused = [](GtkWindow* window) { gtk_window_iconify(window); };
  actions.zoom_focused = [](GtkWindow* window) {
    if (gtk_window_is_maximized(window))
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
  };
  actions.toggle_fullscreen_focused = [](GtkWindow* window) {
    if (has_state(window, GDK_WINDOW_STATE_FULLSCREEN))
      gtk_window_unfullscreen(window);
    else
      gtk_window_fullscreen(window);
  };
  actions.about = [this](GtkWindow* window, const AboutMetadata& about) {
    show_about_dialog(window, about, [this] { quit(); });
  };
  auto view_for = [this](GtkWindow* window) -> WebKitWebView* {
    for (auto& [label, record] : windows_)
      if (record->window == window) return record->view;
    return nullptr;
  };
  auto editing = [view_for](const char* command) {
    return [view_for, command](GtkWindow* window) {
      if (WebKitWebView* view = view_for(window)) webkit_web_view_execute_editing_command(view, command);
    };
  };
  actions.reload = [this](GtkWindow* window) {
    for (auto& [label, record] : windows_)
      if (record->window == window) return reload_page(*record);
  };
  actions.back = [this](GtkWindow* window) {
    for (auto& [label, record] : windows_)
      if (record->window == window) return go_back_in_page(*record);
  };
  actions.undo = editing(WEBKIT_EDITING_COMMAND_UNDO);
  actions.redo = editing(WEBKIT_EDITING_COMMAND_REDO);
  actions.cut = editing(WEBKIT_EDITING_COMMAND_CUT);
  actions.copy = editing(WEBKIT_EDITING_COMMAND_COPY);
  actions.paste = editing(WEBKIT_EDITING_COMMAND_PASTE);
  actions.select_all = editing(WEBKIT_EDITING_COMMAND_SELECT_ALL);
  return actions;
}

std::shared_ptr<Backend> make_gtk_backend(BackendConfig config) {
  // The checking form: without a display, building the host fails with the start-up's fatal
  // message instead of GTK ending the process on its own terms.
  // The launch's token is read first: opening the display takes the startup id out of the environment.
  LaunchToken launch = take_launch_token();
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  adopt_launch_startup_id(launch);
  return std::make_shared<GtkBackend>(std::move(config), std::move(launch));
}

}  // namespace playnook::backend::gtk
