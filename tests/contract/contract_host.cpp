// The backend contract suite's host (tests/contract/test_backend_contract.py): the runtime with
// this system's backend and the application's assets and grants, one window "main" that loads
// the address given first on the command line and recovers as the client's main window does
// (its start address is the second argument). Every verdict the window's page-load tracker hands
// the runtime, and every page-load event, is printed as one JSON line, so the suite checks the
// same story on any backend.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/compiled_assets.h"
#include "app/context_worker.h"
#include "app/notice_pages.h"
#include "runtime/host/builder.h"
#include "runtime/recovery/page_recovery.h"
#if defined(__APPLE__)
#include "backends/macos/macos_backend.h"
#else
#include "backends/gtk/gtk_backend.h"
#endif

namespace {

using namespace playnook;

void print(const nlohmann::json& line) {
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

std::string text(backend::LoadFailure failure) {
  switch (failure) {
    case backend::LoadFailure::NoNetwork: return "no-network";
    case backend::LoadFailure::NameNotFound: return "name-not-found";
    case backend::LoadFailure::NotAnswering: return "not-answering";
    case backend::LoadFailure::SecureConnection: return "secure-connection";
    case backend::LoadFailure::TimedOut: return "timed-out";
  }
  return "?";
}

// Prints each verdict, then hands it to the window's recovery.
class PrintingListener final : public backend::PageTroubleListener {
 public:
  explicit PrintingListener(std::shared_ptr<backend::PageTroubleListener> inner) : inner_(std::move(inner)) {}
  void load_started(std::string_view address, bool form_submission) override {
    print({{"verdict", "start"}, {"address", address}});
    inner_->load_started(address, form_submission);
  }
  void load_progressed() override { inner_->load_progressed(); }
  void load_committed() override { inner_->load_committed(); }
  void document_arrived(std::string_view requested, std::string_view address, int status) override {
    print({{"verdict", "document"}, {"requested", requested}, {"address", address}, {"status", status}});
    inner_->document_arrived(requested, address, status);
  }
  void load_failed(backend::LoadFailure failure, std::string_view address, std::string_view failed_at) override {
    print({{"verdict", "failed"}, {"failure", text(failure)}, {"address", address}});
    inner_->load_failed(failure, address, failed_at);
  }
  void load_ended_quietly() override {
    print({{"verdict", "quiet"}});
    inner_->load_ended_quietly();
  }
  void page_process_ended() override {
    print({{"verdict", "process-ended"}});
    inner_->page_process_ended();
  }
  void notice_request(std::string_view address) override {
    print({{"verdict", "notice-request"}, {"address", address}});
    inner_->notice_request(address);
  }
  void reload_requested() override {
    print({{"verdict", "reload"}});
    inner_->reload_requested();
  }
  void back_requested(bool can_go_back, std::string_view shown) override {
    print({{"verdict", "back"}, {"can_go_back", can_go_back}});
    inner_->back_requested(can_go_back, shown);
  }

 private:
  std::shared_ptr<backend::PageTroubleListener> inner_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ADDRESS START_ADDRESS\n", argv[0]);
    return 2;
  }
  const std::string address = argv[1];
  const std::string home = argv[2];
  host::Builder builder = host::Builder::with_defaults();
  builder.setup([address, home](const host::AppHandle& app) {
    backend::WindowSettings settings;
    settings.label = "main";
    settings.title = "Backend contract";
    settings.content = backend::ExternalUrl{address};
    settings.on_page_load = [](const host::WindowHandle&, const std::string& url, backend::PageLoadEvent event) {
      print({{"load", event == backend::PageLoadEvent::Started ? "shows" : "done"}, {"address", url}});
    };
    settings.on_trouble =
        std::make_shared<PrintingListener>(recovery::PageRecovery::create(app, "main", home, notice_page));
    return app.create_window(settings);
  });
  auto app = builder.build(build_context_on_worker(compiled_asset_store()),
#if defined(__APPLE__)
                           backend::macos::make_macos_backend);
#else
                           backend::gtk::make_gtk_backend);
#endif
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().message.c_str());
    return 1;
  }
  const int status = app->run();
  print({{"run", "ended"}});
  return status;
}
