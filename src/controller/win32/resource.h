#pragma once

// Resource and control identifiers of controller.exe, shared by controller.rc and the code.

#define IDI_ZENTALINE 1

// The settings dialog of a caption window.
#define IDD_DLGENV 100
#define IDC_GB_BACKCOLOR 1001
#define IDC_PN_BACKCOLORREVIEW 1002
#define IDC_BT_BACKCOLORCHANGE 1003
#define IDC_GB_FONTSELECT 1004
#define IDC_LB_FONTNAME 1005
#define IDC_ED_FONTNAME 1006
#define IDC_LB_FONTSIZE 1007
#define IDC_ED_FONTSIZE 1008
#define IDC_LB_FONTCOLOR 1009
#define IDC_PN_FONTCOLORREVIEW 1010
#define IDC_BT_FONTCHANGE 1011
#define IDC_CK_TRANSPARENT 1012
#define IDC_CK_STAYONTOP 1013
#define IDC_BT_SAVE 1014

// The about box.
#define IDD_ABOUTBOX 200
#define IDC_PANEL1 2001
#define IDC_PROGRAMICON 2002
#define IDC_PRODUCTNAME 2003
#define IDC_VERSION 2004
#define IDC_COPYRIGHT 2005
#define IDC_COMMENTS 2006

// Commands of the tray menu POP_Main; a window's entry is ID_POP_ENV_FIRST + its number.
#define ID_POP_MAIN_ABOUT 3001
#define ID_POP_MAIN_EXIT 3002
#define ID_POP_ENV_FIRST 4000
