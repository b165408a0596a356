// Message maps: static tables from a window message (or command) to a member handler.
// Each class's table names its base's table, so lookup walks from the most derived class up.
#pragma once

#include <windows.h>

class CCmdTarget;

using MessageThunk = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;     // 0 ends the table
    UINT notifyCode;  // WM_COMMAND only: the notification code (BN_CLICKED, or 0 for a command)
    UINT id;          // WM_COMMAND only: the control or command id
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* (*base)();  // null for the root
    const MessageMapEntry* entries;
};

#define DECLARE_MESSAGE_MAP()                               \
public:                                                     \
    static const MessageMap* GetThisMessageMap();           \
    const MessageMap* GetMessageMap() const override;       \
                                                            \
private:

// The table lives inside a static member function, so the handler thunks below may call
// protected and private members of the class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap() {                                \
        using ThisClass = theClass;                                                  \
        using TheBaseClass = baseClass;                                              \
        static_assert(sizeof(ThisClass) >= sizeof(TheBaseClass));                    \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                  \
        {0, 0, 0, nullptr}};                                               \
        static const MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                       \
    }

#define ORVANE_COMMAND_ENTRY(code, id, memberFn)                                 \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id),                 \
     [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {                         \
         (static_cast<ThisClass&>(target).*(memberFn))();                        \
         return 0;                                                               \
     }},

// A command from a menu, an accelerator or a button: its code is 0 (accelerators are folded in).
#define ON_COMMAND(id, memberFn) ORVANE_COMMAND_ENTRY(0, id, memberFn)
#define ON_BN_CLICKED(id, memberFn) ORVANE_COMMAND_ENTRY(BN_CLICKED, id, memberFn)

#define ON_WM_PAINT()                                                \
    {WM_PAINT, 0, 0, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass&>(target).OnPaint();                  \
         return 0;                                                   \
     }},

#define ON_WM_QUERYDRAGICON()                                                 \
    {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT { \
         return reinterpret_cast<LRESULT>(                                    \
             static_cast<ThisClass&>(target).OnQueryDragIcon());              \
     }},

#define ON_WM_DROPFILES()                                                          \
    {WM_DROPFILES, 0, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM) -> LRESULT { \
         static_cast<ThisClass&>(target).OnDropFiles(reinterpret_cast<HDROP>(wParam)); \
         return 0;                                                                 \
     }},

// Any other message (a WM_APP message of the window's own): LRESULT memberFn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFn)                                                  \
    {static_cast<UINT>(message), 0, 0, [](CCmdTarget& target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
         return (static_cast<ThisClass&>(target).*(memberFn))(wParam, lParam);         \
     }},
