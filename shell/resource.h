// Resource ids of Orvane.exe, shared by the resource script and the code.
#pragma once

#define IDD_ORVANE_DIALOG 102
#define IDI_ORVANE 128
// The icon Explorer shows for .hv3 files (the file type's DefaultIcon names it by this id).
#define IDI_HV3_DOCUMENT 129
#define IDC_BROWSE_UNPACK 1000
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
