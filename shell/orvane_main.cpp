// Orvane.exe's entry point and its one application object.
#include <windows.h>

#include "orvane_app.h"

COrvaneApp theApp;

// The command line is not read: files handed to the program that way are ignored.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return AfxWinMain(instance); }
