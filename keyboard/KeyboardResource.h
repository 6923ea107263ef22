// Resource ids of the KeyBoard library (resources/KeyBoard/resources.txt).
#pragma once

// Dialogs.
#define IDD_KEYBOARD 129  // the keyboard, a borderless pop-up laid out at run time
#define IDD_MAINBOARD 130 // the modal input pad, designed 320 x 240 pixels

// Keys of the keyboard. Letters a..z are IDC_KEY_A + 0 .. 25.
#define IDC_KEY_A 1001
#define IDC_KEY_Z 1026
#define IDC_KEY_0 1027
#define IDC_KEY_1 1028 // 1..9 are IDC_KEY_1 + 0 .. 8
#define IDC_KEY_9 1036
#define IDC_KEY_POINT 1037
#define IDC_KEY_SPACE 1038
#define IDC_KEY_SHIFT 1039  // latching
#define IDC_KEY_PINYIN 1040 // latching
#define IDC_KEY_MINUS 1043
#define IDC_KEY_BACK 1046
#define IDC_KEY_OK 1047
#define IDC_KEY_CANCEL 1048
#define IDC_COMPOSITION 1053
#define IDC_PAGE_NEXT 1054
#define IDC_PAGE_PREV 1055
#define IDC_CANDIDATE_1 1056 // six candidate keys, 1056 .. 1061
#define IDC_CANDIDATE_6 1061
#define CANDIDATES_PER_PAGE 6

// Controls of the input pad.
#define IDC_PAD_TITLE 1049
#define IDC_PAD_WARNING 1050
#define IDC_PAD_EDIT 1051
#define IDC_PAD_AREA 1052

// The pad's messages; the English text of each is 100 further on.
#define IDS_PAD_EMPTY 200
#define IDS_PAD_BLANK 201
#define IDS_PAD_TOO_LONG 202
#define IDS_PAD_TOO_LONG_DETAIL 203
#define IDS_PAD_RANGE 204
#define IDS_PAD_DECIMALS 205
#define IDS_PAD_DECIMALS_DETAIL 206
#define IDS_PAD_ENGLISH 100
