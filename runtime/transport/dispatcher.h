// The host's handling of one host call, from the invoke-key test to its one reply.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runtime/access/access_table.h"
#include "runtime/access/origin.h"
#include "runtime/commands/command_registry.h"
#include "runtime/commands/worker_pool.h"
#include "runtime/transport/invoke_key_check.h"
#include "runtime/transport/ipc_request.h"
#include "runtime/transport/reply_wire.h"

namespace playnook::transport {

// The engine's report of the frame that posted a fallback-path message, where the engine gives
// one: the frame's security origin as text ("scheme://host[:port]", or "null") and whether it is
// the top-level frame.
struct FrameReport {
  std::string origin;
  bool main_frame = false;
};

// Who sent a call, as the web view reports it (never as the page claims it).
struct CallSource {
  std::string window_label;
  std::string webview_label;
  // The web view's committed address at the time the call arrived.
  std::string webview_address;
  // Fallback path, on engines that report the posting frame.
  std::optional<FrameReport> frame = std::nullopt;
};

// The origin of a call for the access check.
// Primary path: the Origin header, which the web view sets and page script cannot.
// Fallback path: the origin the document reports for itself (__KESTREL_PAGE_ORIGIN__, read by the
// transport script through the window's own `origin` getter), and only when it is a tuple origin
// equal to the origin of the web view's committed address. The report alone could be forged by
// any script holding the key, and the committed address alone says nothing of the document's
// origin (a sandboxed document, or one that inherits its origin, has another than its address)
// and lags a navigation. So an opaque origin ("null") is refused as on the primary path, and a
// call made while the two disagree matches no grant, local or remote.
// Fallback path with the engine's frame report: the report alone decides, and the page's claim is
// ignored. Only the top-level frame of an application page is local; a sub-frame is remote with its
// own origin whatever it is; an opaque origin ("null") matches no grant.
access::Origin classify_call_origin(const IncomingCall& call, const CallSource& source);

class Dispatcher {
 public:
  using Respond = std::function<void(commands::Reply)>;

  // `table` and `pool` must outlive the dispatcher; tasks on the pool own copies of what they use.
  // `report_fd` receives the invoke-key mismatch lines (standard error outside tests).
  Dispatcher(std::string invoke_key, const access::AccessTable& table, commands::CommandRegistry registry,
             commands::WorkerPool& pool, int report_fd = 2);

  // Handles one call. Runs on the window thread. In order: the invoke-key test (a mismatch writes
  // one line to standard error and drops the call: `respond` is never called); the origin and the
  // access check ("Command {} not allowed by ACL"); the command lookup; then the command itself,
  // inline when synchronous, on the worker pool when asynchronous. Otherwise `respond` is called
  // exactly once, also when the handler throws; for asynchronous commands it is called on a pool
  // thread, so the backend must hand the reply to the web view's thread itself.
  void dispatch(IncomingCall call, const CallSource& source, Respond respond) const;

  // A call the host makes itself on behalf of the page shown in the source's web view (a
  // navigation the engine cannot show, handed to a command): the same as dispatch from the
  // origin on, with `call.origin` the page's origin; there is no invoke key to test.
  void dispatch_for_page(IncomingCall call, const CallSource& source, Respond respond) const;

  // The invoke-key test alone, with the same mismatch line: lets a transport test the key
  // before it reads the rest of a request.
  bool has_run_key(std::string_view received) const { return key_check_.check(received); }

  // The mismatch lines' rate limit: when a held-back count is due, and writing it.
  void on_mismatch_summary_due(std::function<void(std::chrono::milliseconds)> schedule) {
    key_check_.on_summary_due(std::move(schedule));
  }
  void write_mismatch_summary() const { key_check_.write_summary(); }

 private:
  InvokeKeyCheck key_check_;
  const access::AccessTable& table_;
  commands::CommandRegistry registry_;
  commands::WorkerPool& pool_;
};

}  // namespace playnook::transport
