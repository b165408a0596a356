// The messages' language in the WebAssembly build, for a front end that knows it better than the
// environment does (the web page follows the browser's language).
#pragma once

namespace orvane::cli {

// Korean from the built-in catalog, or English.
void UseKoreanMessages(bool korean);

}  // namespace orvane::cli
