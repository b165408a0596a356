// Where the host confines the program itself (WebAssembly, run by Node or a browser): no walls
// of our own to raise, and none claimed.
#include "sandbox.h"

namespace orvane::platform {

void LeaveWallsDown() {}

Walls AvailableWalls() { return {}; }

Walls RaiseProcessWalls() { return {}; }

Walls ConfineUnpack(const std::vector<std::filesystem::path>&, const std::vector<std::filesystem::path>&,
                    const std::filesystem::path&) {
    return {};
}

Walls ConfineReading(const std::vector<std::filesystem::path>&, const std::filesystem::path&) { return {}; }

Walls ConfinePack(const std::vector<std::filesystem::path>&, const std::filesystem::path&,
                  const std::filesystem::path&) {
    return {};
}

Walls ConfineMountServer(const std::filesystem::path&) { return {}; }

}  // namespace orvane::platform
