// What Orvane.exe is asked to do by its command line: archives to unpack at start, and what to
// do once they are unpacked. Explorer's verbs for .hv3 files start the program this way.
#pragma once

#include <string>
#include <vector>

// After the archives of the command line have been unpacked, every one without a warning:
enum class AfterUnpack {
    ShowFolders,  // open each output folder in Explorer, then close ("open", a double-click)
    Close,        // just close: Explorer already shows the folder ("/unpack", "Orvane으로 풀기")
};

struct StartRequest {
    std::vector<std::wstring> paths;  // in the order given, each made absolute
    AfterUnpack after = AfterUnpack::ShowFolders;
};

// The switch of the "unpack" verb; any case.
inline constexpr wchar_t kUnpackSwitch[] = L"/unpack";

// The words after the program's name: /unpack anywhere chooses AfterUnpack::Close, every other
// word is an archive path, made absolute against the current folder (the path rules need a
// folder part; a relative name typed in cmd.exe has none).
StartRequest StartRequestFromWords(const std::vector<std::wstring>& words);

// The process's own command line, split as Windows programs split it (CommandLineToArgvW).
StartRequest StartRequestOfThisProcess();

// The folder an archive given at start is unpacked into: the path without its extension.
std::wstring OutputFolderOf(const std::wstring& archive);
