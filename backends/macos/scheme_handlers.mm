// The custom schemes: "kestrel" answered from the asset store, "ipc" handed to the host-call
// transport; and the "ipc" script message handler, the transport's fallback path. A task may be answered only while the
// engine still runs it: once it stopped the task (or the task was answered), any further call on it raises. Replies
// arrive on the main thread, where the set of running tasks is checked first.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "backends/macos/macos_backend_impl.h"
#include "runtime/backend_rules/navigation_policy.h"
#include "runtime/backend_rules/scheme_task_request.h"
#include "runtime/backend_rules/security_origin.h"
#include "runtime/host/app_handle.h"
#include "runtime/host/host_calls.h"
#include "runtime/url/url.h"

using playnook::backend::macos::MacosBackend;
using playnook::backend::macos::to_ns;
using playnook::backend::macos::to_std;
using playnook::backend::macos::WindowRecord;
namespace backend = playnook::backend;
namespace backend_rules = playnook::backend_rules;
namespace host = playnook::host;

namespace {

// "scheme://host[:port]" of the address the web view shows, or "null".
std::string view_origin(WKWebView* view) {
  const std::string address = to_std(view.URL.absoluteString);
  if (address.empty()) return "null";
  auto url = playnook::url::parse_url(address);
  return url ? url->origin() : std::string("null");
}

NSHTTPURLResponse* make_response(NSURL* url, const backend::SchemeReply& reply) {
  NSMutableDictionary<NSString*, NSString*>* fields = [NSMutableDictionary dictionary];
  if (!reply.content_type.empty()) fields[@"Content-Type"] = to_ns(reply.content_type);
  for (const auto& [name, value] : reply.headers) fields[to_ns(name)] = to_ns(value);
  fields[@"Content-Length"] = [NSString stringWithFormat:@"%lu", static_cast<unsigned long>(reply.body.size())];
  return [[NSHTTPURLResponse alloc] initWithURL:url
                                     statusCode:reply.status
                                    HTTPVersion:@"HTTP/1.1"
                                   headerFields:fields];
}

// The request's body: in memory when the engine kept it there, else read from its stream (fetch
// and XHR bodies usually come only as a stream).
backend_rules::BodyRead read_body(NSURLRequest* request, std::size_t limit) {
  NSData* data = request.HTTPBody;
  if (data != nil) {
    const auto* bytes = static_cast<const std::uint8_t*>(data.bytes);
    return backend_rules::task_body(std::span<const std::uint8_t>(bytes, data.length), nullptr, limit);
  }
  NSInputStream* stream = request.HTTPBodyStream;
  if (stream == nil) return backend_rules::task_body(std::nullopt, nullptr, limit);
  [stream open];
  const backend_rules::ChunkReader reader = [stream](std::span<std::uint8_t> buffer) -> std::ptrdiff_t {
    return static_cast<std::ptrdiff_t>([stream read:buffer.data() maxLength:buffer.size()]);
  };
  backend_rules::BodyRead body = backend_rules::task_body(std::nullopt, &reader, limit);
  [stream close];
  return body;
}

// The body as the host reads it, only once the call's invoke key passed: nothing past the limit.
// A stream that failed part way gives what it read, and the payload's parser reports it.
std::optional<std::vector<std::uint8_t>> body_for_call(NSURLRequest* request, std::size_t limit) {
  backend_rules::BodyRead body = read_body(request, limit);
  if (body.error && body.error->status == 413) return std::nullopt;
  return std::move(body.body);
}

std::vector<std::pair<std::string, std::string>> header_fields(NSURLRequest* request) {
  std::vector<std::pair<std::string, std::string>> fields;
  NSDictionary<NSString*, NSString*>* headers = request.allHTTPHeaderFields;
  for (NSString* name in headers) fields.emplace_back(to_std(name), to_std(headers[name]));
  return fields;
}

}  // namespace

@interface PNSchemeHandler ()
- (void)finishTask:(id<WKURLSchemeTask>)task reply:(backend::SchemeReply)reply;
@end

@implementation PNSchemeHandler {
  MacosBackend* _backend;
  BOOL _ipc;
  // Tasks started and neither stopped by the engine nor answered yet.
  NSMutableSet* _running;
}

- (instancetype)initWithBackend:(MacosBackend*)backend ipc:(BOOL)ipc {
  if ((self = [super init])) {
    _backend = backend;
    _ipc = ipc;
    _running = [NSMutableSet set];
  }
  return self;
}

// Main thread. Does nothing for a task the engine has stopped or that was answered already.
- (void)finishTask:(id<WKURLSchemeTask>)task reply:(backend::SchemeReply)reply {
  if (![_running containsObject:task]) return;
  [_running removeObject:task];
  [task didReceiveResponse:make_response(task.request.URL, reply)];
  if (!reply.body.empty()) [task didReceiveData:[NSData dataWithBytes:reply.body.data() length:reply.body.size()]];
  [task didFinish];
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  [_running addObject:task];
  NSURLRequest* request = task.request;
  const std::string uri = to_std(request.URL.absoluteString);
  if (!_ipc) {
    if (!_backend->config().answer_asset) {
      [self finishTask:task reply:backend::SchemeReply{404, "text/plain", {}, {}}];
      return;
    }
    // Answered only for the application's own pages: the engine names no initiator here, so it
    // is the Origin header when there is one (a page's fetch of another origin), else the top
    // document the request belongs to (a frame's or image's page; the address itself for a
    // top-frame load, which the navigation delegate has already judged).
    NSString* origin_header = [request valueForHTTPHeaderField:@"Origin"];
    NSURL* document = request.mainDocumentURL;
    std::string initiator = view_origin(webView);
    if (origin_header != nil) {
      initiator = to_std(origin_header);
    } else if (document != nil) {
      auto url = playnook::url::parse_url(to_std(document.absoluteString));
      initiator = url ? url->origin() : std::string("null");
    }
    if (backend_rules::decide_app_page_request({uri, initiator, true, false}) == backend_rules::Policy::Cancel) {
      [_running removeObject:task];
      [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                                 code:NSURLErrorNoPermissionsToReadFile
                                             userInfo:nil]];
      return;
    }
    [self finishTask:task reply:_backend->config().answer_asset(uri, view_origin(webView))];
    return;
  }

  WindowRecord* record = _backend->find(webView);
  host::HostState* state = _backend->host();
  if (record == nullptr || state == nullptr || state->calls() == nullptr) {
    [self finishTask:task reply:backend::SchemeReply{404, "text/plain", {}, {}}];
    return;
  }
  const playnook::transport::Headers headers = backend_rules::task_headers(header_fields(request));
  host::IpcSchemeRequest call;
  call.method = backend_rules::task_method(
      request.HTTPMethod != nil ? std::optional<std::string>(to_std(request.HTTPMethod)) : std::nullopt);
  if (backend_rules::engine_dropped_body(call.method, headers, request.HTTPBody.length,
                                         request.HTTPBodyStream != nil)) {
    // Failed, not answered: the page's fetch rejects and it resends the call on the fallback path.
    [_running removeObject:task];
    [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                               code:NSURLErrorZeroByteResource
                                           userInfo:@{
                                             NSLocalizedDescriptionKey : @"the web engine dropped the host call's body"
                                           }]];
    return;
  }
  call.uri = uri;
  call.headers = headers;
  call.read_body = [request](std::size_t limit) { return body_for_call(request, limit); };
  call.window_label = record->label;
  call.webview_address = record->load->committed_address();
  // The handler outlives every task (the backend holds it); the task is held by the running set.
  PNSchemeHandler* handler = self;
  state->calls()->on_ipc_request(
      call, [handler, task](backend::SchemeReply reply) { [handler finishTask:task reply:std::move(reply)]; });
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
  [_running removeObject:task];
}
@end

@implementation PNScriptMessageTrampoline

// The fallback path. The caller's origin is the engine's report of the posting frame, never the
// page's own claim.
- (void)userContentController:(WKUserContentController*)controller didReceiveScriptMessage:(WKScriptMessage*)message {
  WindowRecord* record = _backend->find(_label);
  host::HostState* state = _backend->host();
  if (record == nullptr || state == nullptr || state->calls() == nullptr) return;
  if (![message.body isKindOfClass:[NSString class]]) return;
  NSString* body = message.body;
  WKFrameInfo* frame = message.frameInfo;
  WKSecurityOrigin* origin = frame.securityOrigin;
  const playnook::transport::FrameReport report = backend_rules::frame_report(
      playnook::backend::macos::to_std(origin.protocol), playnook::backend::macos::to_std(origin.host),
      static_cast<int>(origin.port), frame.isMainFrame);
  state->calls()->on_script_message(playnook::backend::macos::to_std(body), record->label,
                                    record->load->committed_address(), report);
}
@end
