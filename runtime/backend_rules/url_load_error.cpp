#include "runtime/backend_rules/url_load_error.h"

namespace playnook::backend_rules {

namespace {

// The documented NSURLErrorDomain codes this decision needs.
constexpr long kCancelled = -999;
constexpr long kUnsupportedURL = -1002;
constexpr long kTimedOut = -1001;
constexpr long kCannotFindHost = -1003;
constexpr long kCannotConnectToHost = -1004;
constexpr long kDNSLookupFailed = -1006;
constexpr long kNotConnectedToInternet = -1009;
constexpr long kInternationalRoamingOff = -1018;
constexpr long kDataNotAllowed = -1020;
constexpr long kSecureConnectionFailed = -1200;
constexpr long kClientCertificateRequired = -1206;

// WebKit's policy errors: the view itself stopped the load (a response it cannot show, an
// address it cannot show, a navigation refused or turned into a download).
constexpr std::string_view kWebKitPolicyDomain = "WebKitErrorDomain";
constexpr long kCannotShowMIMEType = 100;
constexpr long kCannotShowURL = 101;
constexpr std::string_view kWKDomain = "WKErrorDomain";
constexpr long kWebContentProcessTerminated = 2;

}  // namespace

backend::LoadEnd url_load_failure(std::string_view domain, long code, bool network_available) {
  if (domain == kWebKitPolicyDomain) {
    if (code == kCannotShowMIMEType) return backend::QuietEnd::Download;
    if (code == kCannotShowURL) return backend::QuietEnd::UnsupportedScheme;
    return backend::QuietEnd::Blocked;  // interrupted by a policy change: refused, or handed to a download
  }
  if (domain == kWKDomain && code == kWebContentProcessTerminated) return backend::QuietEnd::Cancelled;
  if (domain == "NSURLErrorDomain") {
    switch (code) {
      case kCancelled: return backend::QuietEnd::Cancelled;
      case kUnsupportedURL: return backend::QuietEnd::UnsupportedScheme;
      case kTimedOut: return backend::LoadFailure::TimedOut;
      // A name that does not resolve while the network is there: the recovery tells the site's
      // (whose name always exists: the name service is what is missing) from another host's.
      case kCannotFindHost:
      case kDNSLookupFailed:
        return network_available ? backend::LoadFailure::NameNotFound : backend::LoadFailure::NoNetwork;
      case kNotConnectedToInternet:
      case kInternationalRoamingOff:
      case kDataNotAllowed: return backend::LoadFailure::NoNetwork;
      // Something answered, with a refusal: the network is there.
      case kCannotConnectToHost: return backend::LoadFailure::NotAnswering;
      default: break;
    }
    if (code <= kSecureConnectionFailed && code >= kClientCertificateRequired)
      return backend::LoadFailure::SecureConnection;
  }
  // Any other failure counts as no network while the system reports none.
  return network_available ? backend::LoadFailure::NotAnswering : backend::LoadFailure::NoNetwork;
}

}  // namespace playnook::backend_rules
