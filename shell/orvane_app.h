// COrvaneApp: the application object; its start-up runs the main dialog and then ends the program.
#pragma once

#include "framework/framework.h"

class COrvaneApp : public CWinApp {
public:
    COrvaneApp();
    ~COrvaneApp() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

// The settings key named at start-up; nothing is ever read or written under it.
inline constexpr const wchar_t* kOrvaneRegistryKey =
    L"로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";
