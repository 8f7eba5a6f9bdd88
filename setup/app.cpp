#include "framework/winsupport.h"

#include "app.h"

#include <objbase.h>

#include <new>
#include <string>

#include "framework/ansitext.h"
#include "framework/exceptions.h"
#include "framework/winmsgbox.h"
#include "installer.h"
#include "res/resource.h"

CSetupApp theApp;

namespace {

// What each exit code means, for the log's last lines.
const char* const EXIT_CODE_TEXTS[] = {
    "installed",
    "usage error",
    "cancelled or declined, nothing installed",
    "refused by the system checks",
    "failed",
    "installed, a restart of Windows completes it",
};

// The answer a question takes when no one is asked: go on, create the
// folder, but no restart.
int DefaultAnswer(UINT nType, UINT nIDPrompt)
{
    if ((nType & MB_TYPEMASK) != MB_YESNO)
        return IDOK;
    return nIDPrompt == IDS_ASK_RESTART ? IDNO : IDYES;
}

// The system makes the narrow command line with near characters for those
// the code page lacks. The /DIR folder read again from the Unicode line,
// with a character no file name holds in their place, tells whether the
// narrow one is the name the user gave.
bool DirFitsCodePage(const SetupOptions& options)
{
    const std::string strExact = ToAnsiExactly(GetCommandLineW(), '|');
    SetupOptions exact;
    std::string strError;
    return !ParseSetupCommandLine(SkipProgramName(strExact.c_str()), exact, strError) ||
           exact.strDir == options.strDir;
}

const char* AnswerName(int nAnswer)
{
    switch (nAnswer) {
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "OK";
    }
}

} // namespace

BOOL CSetupApp::InitInstance()
{
    // The shell links made during the installation need a single-threaded
    // apartment on this thread; a failure shows up there.
    CoInitialize(nullptr);
    const char* pszArguments = SkipProgramName(GetCommandLineA());
    std::string strError;
    if (!ParseSetupCommandLine(pszArguments, m_options, strError)) {
        // A silent run shows nothing, whatever else the line asked for.
        if (m_options.Unattended())
            m_options.bVerySilent = true;
        AfxMessageBox((strError + "\n\n" + SETUP_USAGE).c_str(), MB_OK | MB_ICONSTOP);
        m_nExitCode = EXIT_USAGE;
        return FALSE;
    }
    m_options.bDirFitsCodePage = m_options.strDir.empty() || DirFitsCodePage(m_options);
    if (m_options.bHelp) {
        AfxMessageBox(SETUP_USAGE, MB_OK | MB_ICONINFORMATION);
        m_nExitCode = EXIT_INSTALLED;
        return FALSE;
    }
    if (!m_options.strLog.empty() && !m_log.Open(m_options.strLog.c_str())) {
        AfxMessageBox(("The log file cannot be created: " + m_options.strLog + "\n\n" +
                       SETUP_USAGE).c_str(),
                      MB_OK | MB_ICONSTOP);
        m_nExitCode = EXIT_USAGE;
        return FALSE;
    }
    m_log.Write(CString("Command line: ") + pszArguments);
    m_nExitCode = EXIT_FAILED;
    try {
        CInstaller installer;
        installer.SetOptions(m_options, &m_log);
        installer.Run();
        m_nExitCode = installer.GetExitCode();
    } catch (const CException& e) {
        AfxReportException(e);
    } catch (const std::bad_alloc&) {
        AfxReportException(CMemoryException());
    } catch (...) {
    }
    m_log.Write(CString("Result: ") + EXIT_CODE_TEXTS[m_nExitCode]);
    m_log.Write(CString("Exit code: ") + std::to_string(m_nExitCode).c_str());
    return FALSE;
}

int CSetupApp::ExitInstance()
{
    CoUninitialize();
    CWinApp::ExitInstance();
    return m_nExitCode;
}

int CSetupApp::DoMessageBox(LPCSTR pszText, UINT nType, UINT nIDPrompt)
{
    if (!m_options.ShowsMessageBoxes()) {
        const int nAnswer = DefaultAnswer(nType, nIDPrompt);
        m_log.Write(CString("Message, not shown: ") + pszText + " - taken as " +
                    AnswerName(nAnswer));
        return nAnswer;
    }
    const int nAnswer = CWinApp::DoMessageBox(pszText, nType, nIDPrompt);
    m_log.Write(CString("Message: ") + pszText + " - answered " + AnswerName(nAnswer));
    return nAnswer;
}
