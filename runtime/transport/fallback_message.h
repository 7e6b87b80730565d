// The fallback host-call path: the JSON envelope page script posts to the "ipc" message handler.
#pragma once

#include <string_view>

#include "runtime/base/expected.h"
#include "runtime/transport/ipc_request.h"

namespace playnook::transport {

// Reads one envelope: {cmd, callback, error, payload, options, __KESTREL_INVOKE_KEY__,
// __KESTREL_PAGE_ORIGIN__, __KESTREL_DOCUMENT__, and "payloadType":"bytes" when the payload is an array of byte
// values}.
//
// An error means there is no call to answer (not JSON, too large or deep, or no usable command or
// callback identifiers); the caller drops the message and may log the error text. A missing or
// non-string invoke key still gives a call, so the key test reports it like any other wrong key.
// A payload that cannot be read is carried in `payload_error` and answered after the key test.
//
// Envelopes of the shape the page's transport writes are read without building a tree of the
// whole text (see plain_envelope.h); every other text goes to the general reader below, which
// gives the same result for every text, only slower.
Expected<IncomingCall> parse_fallback_message(std::string_view text);
Expected<IncomingCall> parse_fallback_message_general(std::string_view text);

}  // namespace playnook::transport
