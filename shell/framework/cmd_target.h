// CCmdTarget: the root of every class that owns a message map.
#pragma once

#include "message_map.h"

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;

    // The handler for `message` (and, for WM_COMMAND, `notifyCode` and `id`), searching this
    // class's table and then each base's; null when none handles it.
    const MessageMapEntry* FindMessageEntry(UINT message, UINT notifyCode, UINT id) const;

    // Runs the command handler of this object's map, if there is one.
    bool OnCmdMsg(UINT id, UINT notifyCode);
};
