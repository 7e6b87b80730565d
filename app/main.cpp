// Entry point of the Playnook Arcade desktop client. It takes no options and reads no settings:
// everything it needs is compiled in.
#include <cstdio>
#include <cstdlib>

#include "runtime/base/fatal.h"
#include "runtime/host/builder.h"
#if defined(__APPLE__)
#include "backends/macos/macos_backend.h"
#else
#include "backends/gtk/gtk_backend.h"
#endif
#include "app/compiled_assets.h"
#include "app/context_worker.h"
#include "app/process_setup.h"
#include "app/setup_hook.h"
#include "app/shell_plugin.h"

int main() {
  using namespace playnook;
  prepare_process();

  host::Builder builder = host::Builder::with_defaults();
  if (Status registered = builder.plugin(make_shell_plugin()); !registered) base::fatal(registered.error().message);
  builder.setup(run_setup_hook);

  context::Context context = build_context_on_worker(compiled_asset_store());

#if defined(__APPLE__)
  auto app = builder.build(std::move(context), backend::macos::make_macos_backend);
#else
  auto app = builder.build(std::move(context), backend::gtk::make_gtk_backend);
#endif
  if (!app) base::fatal("error while running kestrel application", app.error().message);
  const int status = app->run();
  // Detached threads (the reveal fallback, command workers) may still run: end without unwinding
  // anything they could be using.
  std::fflush(nullptr);
  std::_Exit(status);
}
