// Everything the Windows shell uses of our small application framework.
#pragma once

#include "afx_string.h"
#include "cmd_target.h"
#include "dialog.h"
#include "file_dialog.h"
#include "message_map.h"
#include "paint_dc.h"
#include "win_app.h"
#include "wnd.h"
