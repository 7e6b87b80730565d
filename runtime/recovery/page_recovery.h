// Carries out the recovery policy for one window: listens to its page's loads and trouble, and
// loads, reloads, stops, shows and hides the notice page, sets retry and watchdog timers and
// follows the network.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/backend/window_settings.h"
#include "runtime/host/app_handle.h"
#include "runtime/recovery/recovery_policy.h"

namespace playnook::recovery {

class PageRecovery final : public backend::PageTroubleListener, public std::enable_shared_from_this<PageRecovery> {
 public:
  // The application page that tells the user about a notice, e.g. "notice.html?why=no-network".
  using NoticePage = std::function<std::string(const NoticeShown&)>;

  // Main thread. For the window `label` (not yet built) whose own address is `home`; the result
  // goes into the window's settings as its trouble listener.
  static std::shared_ptr<PageRecovery> create(const host::AppHandle& app, std::string label, std::string home,
                                              NoticePage notice_page);

  struct Key {  // only create() builds one
   private:
    friend class PageRecovery;
    Key() = default;
  };
  PageRecovery(Key, host::AppHandle app, std::string label, std::string home, NoticePage notice_page)
      : app_(std::move(app)),
        label_(std::move(label)),
        notice_page_(std::move(notice_page)),
        policy_(std::move(home)) {}

  void load_started(std::string_view address, bool form_submission) override;
  void load_progressed() override;
  void load_committed() override;
  void document_arrived(std::string_view requested, std::string_view address, int status) override;
  void load_failed(backend::LoadFailure failure, std::string_view address, std::string_view failed_at) override;
  void load_ended_quietly() override;
  void page_process_ended() override;
  void notice_request(std::string_view address) override;
  void reload_requested() override;
  void back_requested(bool can_go_back, std::string_view shown) override;

 private:
  void apply(const RecoveryStep& step);

  host::AppHandle app_;
  std::string label_;
  NoticePage notice_page_;
  RecoveryPolicy policy_;
};

}  // namespace playnook::recovery
