// Where a minimised window draws its icon: centred in the client area, rounding half up.
#pragma once

#include <windows.h>

// Signed 32-bit arithmetic; the division truncates toward zero, so a client area smaller than
// the icon gives a negative origin (-11 / 2 is -5).
inline POINT IconDrawOrigin(const RECT& client, int iconWidth, int iconHeight) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    return POINT{(width - iconWidth + 1) / 2, (height - iconHeight + 1) / 2};
}
