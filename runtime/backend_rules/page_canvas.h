// Which colour a window shows under a document that sets no background of its own.
#pragma once

#include <string_view>

#include "runtime/backend/window_settings.h"

namespace playnook::backend_rules {

// The canvas for the document committed at `address` (empty before the first commit): the
// window's own colour for its own documents (see PageCanvas), nothing committed yet and a blank
// document ("about:" addresses: the moment between documents, a page leaving); the foreign colour
// for a document of any other origin, or of none that can be read.
backend::Color canvas_for(const backend::PageCanvas& canvas, std::string_view address);

}  // namespace playnook::backend_rules
