// Hands a signal that the launcher heard (web/src/cli_launcher.cjs) to the command line inside
// WebAssembly, where no signal of the system arrives: the handler the command installed runs as
// it would on a native build, at the command's next file operation.
#include <csignal>

#include <emscripten.h>

extern "C" {

// 1 when the command caught or ignores `signal`; 0 when it would end the process (the caller
// then ends it by that signal).
EMSCRIPTEN_KEEPALIVE int orv_deliver_signal(int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_DFL) {
        return 0;
    }
    if (current.sa_handler != SIG_IGN) {
        std::raise(signal);
    }
    return 1;
}

}  // extern "C"
