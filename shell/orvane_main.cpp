// Orvane.exe's entry point and its one application object.
#include <windows.h>

#include "orvane_app.h"
#include "sandbox.h"

COrvaneApp theApp;

// The command line is read by the application object as UTF-16 (CommandLineToArgvW). The
// process walls go up before any archive is touched.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    orvane::platform::RaiseProcessWalls();
    return AfxWinMain(instance);
}
