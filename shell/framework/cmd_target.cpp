// CCmdTarget: message map lookup.
#include "cmd_target.h"

// Finds message handlers by walking static tables from the object's own class to the root, whose
// table is empty and has no base. OnCmdMsg uses that search to run a command's handler and reports
// whether there was one.
const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT notifyCode, UINT id) const {
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (entry->message != message) {
                continue;
            }
            // The notification code and id count only for WM_COMMAND; for other messages the first
            // entry with that number wins, so a derived class overrides its base.
            if (message != WM_COMMAND || (entry->notifyCode == notifyCode && entry->id == id)) {
                return entry;
            }
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT notifyCode) {
    const MessageMapEntry* entry = FindMessageEntry(WM_COMMAND, notifyCode, id);
    if (entry == nullptr) {
        return false;
    }
    entry->thunk(*this, MAKEWPARAM(id, notifyCode), 0);
    return true;
}
