// Why a page could not be loaded, in the words a user is told; the backend maps its engine's
// errors onto these.
#pragma once

namespace playnook::backend {

enum class LoadFailure {
  NoNetwork,         // no network at all
  NameNotFound,      // the address's host name could not be resolved while the network is there
  NotAnswering,      // the site refused or dropped the connection, or answered with nothing
  SecureConnection,  // the secure connection could not be set up
  TimedOut,          // the site took too long to answer
};

}  // namespace playnook::backend
