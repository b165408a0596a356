// file_holder PATH EVENT: opens PATH with share mode 0, as a program still writing a download
// would hold it, signals the named event once it holds it, and holds it until it is ended.
// A separate process, so the refusal the tests see is the system's, across processes.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    const HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    const HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (held == nullptr || !::SetEvent(held)) {
        return 1;
    }
    ::Sleep(INFINITE);
    return 0;
}
