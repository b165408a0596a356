// Why the system refused something, in the C library's words (strerror, in the locale's language).
#include "system_reason.h"

namespace orvane::platform {

std::string SystemReason(const std::error_code& error) {
    return error ? error.message() : std::string();
}

}  // namespace orvane::platform
