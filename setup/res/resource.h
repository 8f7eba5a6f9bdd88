#ifndef SETUP_RES_RESOURCE_H
#define SETUP_RES_RESOURCE_H

// Numbers of setup's resources, shared by setup.rc and the code.

#define IDI_SETUP 128

#ifdef RC_INVOKED
// The framework's application title (AFX_IDS_APP_TITLE of framework/winapp.h).
#define AFX_IDS_APP_TITLE 57344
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

#endif
