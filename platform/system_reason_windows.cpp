// Why the system refused something, in the words Windows itself uses in the user's language.
#include "system_reason.h"

#include <windows.h>

#include <cwchar>

#include "windows_text.h"

namespace orvane::platform {

namespace {

// The Windows error an errno value of the C runtime comes from (the runtime maps Windows errors
// to these when it sets errno); 0 when none fits.
DWORD WindowsErrorOf(std::errc condition) {
    switch (condition) {
    case std::errc::no_such_file_or_directory: return ERROR_FILE_NOT_FOUND;
    case std::errc::not_a_directory: return ERROR_PATH_NOT_FOUND;
    case std::errc::permission_denied: return ERROR_ACCESS_DENIED;
    case std::errc::operation_not_permitted: return ERROR_ACCESS_DENIED;
    case std::errc::is_a_directory: return ERROR_ACCESS_DENIED;
    case std::errc::file_exists: return ERROR_ALREADY_EXISTS;
    case std::errc::no_space_on_device: return ERROR_DISK_FULL;
    case std::errc::too_many_files_open: return ERROR_TOO_MANY_OPEN_FILES;
    case std::errc::bad_file_descriptor: return ERROR_INVALID_HANDLE;
    case std::errc::not_enough_memory: return ERROR_NOT_ENOUGH_MEMORY;
    case std::errc::invalid_argument: return ERROR_INVALID_PARAMETER;
    case std::errc::filename_too_long: return ERROR_FILENAME_EXCED_RANGE;
    case std::errc::read_only_file_system: return ERROR_WRITE_PROTECT;
    case std::errc::io_error: return ERROR_IO_DEVICE;
    case std::errc::cross_device_link: return ERROR_NOT_SAME_DEVICE;
    case std::errc::directory_not_empty: return ERROR_DIR_NOT_EMPTY;
    case std::errc::file_too_large: return ERROR_FILE_TOO_LARGE;
    case std::errc::broken_pipe: return ERROR_BROKEN_PIPE;
    case std::errc::device_or_resource_busy: return ERROR_BUSY;
    case std::errc::text_file_busy: return ERROR_SHARING_VIOLATION;
    case std::errc::no_such_device: return ERROR_DEV_NOT_EXIST;
    case std::errc::interrupted: return ERROR_OPERATION_ABORTED;
    case std::errc::operation_canceled: return ERROR_OPERATION_ABORTED;
    case std::errc::function_not_supported: return ERROR_NOT_SUPPORTED;
    case std::errc::not_supported: return ERROR_NOT_SUPPORTED;
    case std::errc::too_many_symbolic_link_levels: return ERROR_CANT_RESOLVE_FILENAME;
    default: return 0;
    }
}

}  // namespace

std::wstring SystemReasonWide(const std::error_code& error) {
    if (!error) {
        return {};
    }
    DWORD code = 0;
    if (error.category() == std::system_category()) {
        code = static_cast<DWORD>(error.value());
    } else if (error.category() == std::generic_category()) {
        code = WindowsErrorOf(static_cast<std::errc>(error.value()));
    }
    std::wstring text = code != 0 ? SystemMessageText(code) : std::wstring();
    if (text.empty()) {
        // No system text for it: the number, which a search or a support page can still use.
        wchar_t number[32] = {};
        std::swprintf(number, 32, error.category() == std::system_category() ? L"0x%08X" : L"errno %u",
                      static_cast<unsigned>(error.value()));
        text = number;
    }
    return text;
}

std::string SystemReason(const std::error_code& error) {
    return Utf8FromWide(SystemReasonWide(error));
}

}  // namespace orvane::platform
