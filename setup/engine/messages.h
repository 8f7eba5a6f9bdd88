#ifndef SETUP_ENGINE_MESSAGES_H
#define SETUP_ENGINE_MESSAGES_H

#include "framework/winsupport.h"

// What the engine asks the user and tells the user, by name. The engine
// opens no window: it hands each message to a CMessageSink, which the
// layers above implement (the wizard and the unattended run answer with
// setup's message boxes, which the application logs and, under
// /VERYSILENT or /SUPPRESSMSGBOXES, answers by default itself).
enum class SetupMessage {
    AskCreateFolder,        // question: create the missing folder (the path)?
    FolderNotCreated,       // the folder (the path) cannot be created or used
    AskRestart,             // question: restart Windows now?
    RestartLater,           // restart Windows later to complete the installation
    RestartFailed,          // Windows refused the restart
    InstallSucceeded,       // the closing message of a complete installation
    InstallFailed,          // the closing message when something was not installed
    FileNoSpace,            // the drive lacks the space for the file (the name)
    FileNotInstalled,       // the file (the name) cannot be written or replaced
    FileNotExtracted,       // the file (the name) cannot be taken from the package
    SelectLocation,         // the install folder is no full path of the code page
    SelectShortcutLocation, // the shortcut folder is too short to be one
    LocationNoSpace,        // the install drive cannot hold the payload
    count
};

// Where the engine's messages go. pszInsert is the path or file name a
// message names, null for one that names none.
class CMessageSink {
public:
    // A question; TRUE when the answer is Yes.
    virtual BOOL Ask(SetupMessage message, LPCSTR pszInsert = nullptr) = 0;
    virtual void Tell(SetupMessage message, LPCSTR pszInsert = nullptr) = 0;

protected:
    ~CMessageSink() = default;
};

#endif
