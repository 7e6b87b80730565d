// Builds and runs the host: per-run defaults, plug-ins, the set-up hook, then the event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/backend/backend.h"
#include "runtime/backend/backend_config.h"
#include "runtime/base/expected.h"
#include "runtime/commands/command_registry.h"
#include "runtime/context/context.h"
#include "runtime/host/app_handle.h"

namespace playnook::host {

struct Plugin {
  std::string name;
  // Injected among the plug-in start-up scripts of every page, in its own function scope.
  std::string_view page_script;
  // Runs while the host is built, with the plug-in's settings (null when there are none).
  std::function<Status(const nlohmann::json& settings)> setup;
  // Adds the plug-in's commands; called after a successful setup.
  std::function<void(commands::CommandRegistry&)> commands;
};

// Receives the application handle once, on the main thread, when the event loop is ready.
using SetupHook = std::function<Status(const AppHandle&)>;
using BackendFactory = std::function<std::shared_ptr<backend::Backend>(backend::BackendConfig)>;

inline constexpr std::array<std::string_view, 2> kReservedPluginNames = {"core", "kestrel"};

class App {
 public:
  App(std::shared_ptr<HostState> state, SetupHook hook) : state_(std::move(state)), hook_(std::move(hook)) {}
  AppHandle handle() const { return AppHandle(state_); }
  // Runs the event loop on this (the main) thread until it ends; returns its exit status.
  int run();

 private:
  std::shared_ptr<HostState> state_;
  SetupHook hook_;
};

class Builder {
 public:
  // Draws the run's invoke key; no entropy is fatal.
  static Builder with_defaults();

  // Adds a plug-in. One that takes a name the host keeps for itself (`kReservedPluginNames`) is
  // refused with "valid plugin", the fixed text start-up fails with: it means that a reserved
  // plug-in name was refused, not that the plug-in is valid.
  Status plugin(Plugin plugin);
  void setup(SetupHook hook) { hook_ = std::move(hook); }
  // Builds the host from the context with the platform backend the factory makes.
  Expected<App> build(context::Context context, const BackendFactory& make_backend);

  const std::string& invoke_key() const { return invoke_key_; }
  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  explicit Builder(std::string invoke_key) : invoke_key_(std::move(invoke_key)) {}

  std::string invoke_key_;
  std::vector<Plugin> plugins_;
  SetupHook hook_;
};

}  // namespace playnook::host
