// Orvane.exe's entry point and its one application object.
#include <windows.h>

#include "orvane_app.h"

COrvaneApp theApp;

// The command line is read by the application object as UTF-16 (CommandLineToArgvW).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return AfxWinMain(instance); }
