// The engine's messages shown as setup's message boxes, by one table.
#include "framework/winsupport.h"

#include "wizard/messageboxes.h"

#include <string>

#include "core/folderpath.h"
#include "engine/sequence.h"
#include "framework/winmsgbox.h"
#include "framework/winres.h"
#include "res/resource.h"

namespace {

// A path in a message is shortened to this many characters, with "..." in
// its middle, so that the box stays well inside the screen.
const std::size_t MESSAGE_PATH_CHARS = 80;

struct MessageBoxStyle {
    SetupMessage message;
    UINT nIDPrompt;
    UINT nType;
};

// In the order of SetupMessage.
constexpr MessageBoxStyle MESSAGE_BOXES[] = {
    {SetupMessage::AskCreateFolder, IDS_ASK_CREATE_FOLDER, MB_YESNO | MB_ICONQUESTION},
    {SetupMessage::FolderNotCreated, IDS_CREATE_FOLDER_FAILED, MB_OK | MB_ICONERROR},
    {SetupMessage::AskRestart, IDS_ASK_RESTART, MB_YESNO | MB_ICONQUESTION},
    {SetupMessage::RestartLater, IDS_RESTART_LATER, MB_OK | MB_ICONINFORMATION},
    {SetupMessage::RestartFailed, IDS_RESTART_FAILED, MB_OK | MB_ICONERROR},
    {SetupMessage::InstallSucceeded, IDS_INSTALL_SUCCEEDED, MB_OK | MB_ICONINFORMATION},
    {SetupMessage::InstallFailed, IDS_INSTALL_FAILED, MB_OK | MB_ICONERROR},
    {SetupMessage::FileNoSpace, IDS_FILE_NO_SPACE, MB_OK | MB_ICONWARNING},
    {SetupMessage::FileNotInstalled, IDS_FILE_INSTALL_FAILED, MB_OK | MB_ICONERROR},
    {SetupMessage::FileNotExtracted, IDS_FILE_EXTRACT_FAILED, MB_OK | MB_ICONERROR},
    {SetupMessage::SelectLocation, IDS_SELECT_LOCATION, MB_OK | MB_ICONINFORMATION},
    {SetupMessage::SelectShortcutLocation, IDS_SELECT_SHORTCUT_LOCATION,
     MB_OK | MB_ICONINFORMATION},
    {SetupMessage::LocationNoSpace, IDS_LOCATION_NO_SPACE, MB_OK | MB_ICONEXCLAMATION},
};

constexpr std::size_t MESSAGE_BOX_COUNT = sizeof MESSAGE_BOXES / sizeof MESSAGE_BOXES[0];

constexpr bool HasEveryMessageInOrder()
{
    if (MESSAGE_BOX_COUNT != static_cast<std::size_t>(SetupMessage::count))
        return false;
    for (std::size_t i = 0; i < MESSAGE_BOX_COUNT; ++i)
        if (MESSAGE_BOXES[i].message != static_cast<SetupMessage>(i))
            return false;
    return true;
}
static_assert(HasEveryMessageInOrder(), "one box per message, in the order of SetupMessage");

} // namespace

BOOL CMessageBoxes::Ask(SetupMessage message, LPCSTR pszInsert)
{
    return Show(message, pszInsert) == IDYES;
}

void CMessageBoxes::Tell(SetupMessage message, LPCSTR pszInsert)
{
    Show(message, pszInsert);
}

// A message without an insert goes by its string number, so that the
// application knows which it is (the restart question's default answer).
int CMessageBoxes::Show(SetupMessage message, LPCSTR pszInsert)
{
    const MessageBoxStyle& box = MESSAGE_BOXES[static_cast<std::size_t>(message)];
    if (!pszInsert)
        return AfxMessageBox(box.nIDPrompt, box.nType);
    CString strText;
    AfxFormatString1(strText, box.nIDPrompt,
                     CompactPath(pszInsert, MESSAGE_PATH_CHARS).c_str());
    return AfxMessageBox(strText, box.nType);
}

int InstallAndReport(CInstallSession& session, CProgressSink* pSink)
{
    CMessageBoxes boxes;
    return InstallAndReport(session, pSink, boxes);
}
