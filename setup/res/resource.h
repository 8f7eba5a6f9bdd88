#ifndef SETUP_RES_RESOURCE_H
#define SETUP_RES_RESOURCE_H

// Numbers of setup's resources, shared by setup.rc and the code.

#define IDI_SETUP 128

// The wizard frame and its pages; a page's id is its template number.
#define IDD_WIZARD 161
#define IDD_WELCOME 162
#define IDD_LOCATION 163
#define IDD_INSTALLING 164

// The progress window of /SILENT: the Installing page's bar and status
// line (IDC_PROGRESS, IDC_STATUS) and nothing else.
#define IDD_PROGRESS 165

// Pictures of the pages: small ones in the templates, large ones loaded
// at 120 logical pixels per inch and above.
#define IDB_WELCOME_SMALL 163
#define IDB_LOCATION_SMALL 164
#define IDB_INSTALLING_SMALL 165
#define IDB_INSTALLING_LARGE 166
#define IDB_LOCATION_LARGE 167
#define IDB_WELCOME_LARGE 168

// Controls of the frame (the buttons are those of wizard/wizarddialog.h).
#define IDC_PAGE_FRAME 1011

// Labels the code never addresses.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Controls every page has.
#define IDC_PICTURE 1017
#define IDC_TITLE 1018

// Welcome page.
#define IDC_LICENCE 1019
#define IDC_ACCEPT 1020
#define IDC_DECLINE 1021

// Location page.
#define IDC_BROWSE_INSTALL 1001
#define IDC_BROWSE_SHORTCUT 1002
#define IDC_INSTALL_FOLDER 1021
#define IDC_SHORTCUT_FOLDER 1022
#define IDC_INSTALL_SHORTCUTS 1023
// One line beside the install folder's Browse: for whom the install is.
#define IDC_SCOPE 1026

// Installing page.
#define IDC_PROGRESS 1024
#define IDC_STATUS 1025

#ifdef RC_INVOKED
// The framework's application title (AFX_IDS_APP_TITLE of framework/winapp.h).
#define AFX_IDS_APP_TITLE 57344
// The wizard's buttons (ID_WIZBACK ... of wizard/wizarddialog.h).
#define ID_WIZBACK 12323
#define ID_WIZNEXT 12324
#define ID_WIZFINISH 12325
#endif

// Message texts of the string table.
#define IDS_CONFIRM_INSTALL 1
#define IDS_WINDOWS_TOO_OLD 3
#define IDS_ASK_CREATE_FOLDER 4
#define IDS_CREATE_FOLDER_FAILED 5
#define IDS_ASK_RESTART 6
#define IDS_RESTART_LATER 7
#define IDS_INSTALL_SUCCEEDED 8
#define IDS_INSTALL_FAILED 9
#define IDS_FILE_NO_SPACE 10
#define IDS_FILE_INSTALL_FAILED 11
#define IDS_FILE_EXTRACT_FAILED 13
#define IDS_SETUPINFO_LOAD_FAILED 14
#define IDS_RESTART_FAILED 16
#define IDS_NOT_ADMINISTRATOR 17
#define IDS_LOCATION_NO_SPACE 18
#define IDS_SELECT_LOCATION 19
#define IDS_SELECT_SHORTCUT_LOCATION 20
#define IDS_NEWER_VERSION_INSTALLED 21

#endif
