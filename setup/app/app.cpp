// The setup program's application object: command line, log, message boxes of unattended runs,
// exit code.
#include "framework/winsupport.h"

#include "app/app.h"

#include <objbase.h>

#include <new>
#include <string>

#include "app/installer.h"
#include "engine/fileinstall.h"
#include "framework/ansitext.h"
#include "framework/exceptions.h"
#include "framework/winmsgbox.h"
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

// The log's first line: the program, the file version of its version
// resource and the local time the run started, such as
// "Setup 3.0.0.451 log, 2027-01-03 08:15:02".
CString LogHeading(const CString& strProgram)
{
    char szPath[MAX_PATH] = "";
    const DWORD nLength = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    WORD v[4] = {0, 0, 0, 0};
    char szVersion[32] = "(version unknown)";
    // A path cut to the buffer would name another file.
    if (nLength > 0 && nLength < sizeof szPath &&
        GetFileVersion(szPath, &v[0], &v[1], &v[2], &v[3]))
        wsprintfA(szVersion, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char szTime[32] = "";
    wsprintfA(szTime, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond);
    return strProgram + " " + szVersion + " log, " + szTime;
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
    const bool bAccepted = ParseSetupCommandLine(pszArguments, m_options, strError);
    if (bAccepted) {
        m_options.bDirFitsCodePage = m_options.strDir.empty() || DirFitsCodePage(m_options);
        if (m_options.bHelp) {
            AfxMessageBox(SETUP_USAGE, MB_OK | MB_ICONINFORMATION);
            m_nExitCode = EXIT_INSTALLED;
            return FALSE;
        }
    }
    // A refused line that names a log still gets it, with the reason; when
    // the log cannot be made, the refusal is what the user learns.
    if (!m_options.strLog.empty() && !m_log.Open(m_options.strLog.c_str()) && bAccepted) {
        AfxMessageBox(("The log file cannot be created: " + m_options.strLog + "\n\n" +
                       SETUP_USAGE).c_str(),
                      MB_OK | MB_ICONSTOP);
        m_nExitCode = EXIT_USAGE;
        return FALSE;
    }
    m_log.Write(LogHeading(GetAppName()));
    m_log.Write(CString("Command line: ") + pszArguments);
    if (!bAccepted) {
        m_log.Write(CString("Command line refused: ") + strError.c_str());
        // A silent run shows nothing, whatever else the line asked for.
        if (m_options.Unattended())
            m_options.bVerySilent = true;
        AfxMessageBox((strError + "\n\n" + SETUP_USAGE).c_str(), MB_OK | MB_ICONSTOP);
        m_nExitCode = EXIT_USAGE;
        WriteOutcome();
        return FALSE;
    }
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
    WriteOutcome();
    return FALSE;
}

void CSetupApp::WriteOutcome() const
{
    m_log.Write(CString("Result: ") + EXIT_CODE_TEXTS[m_nExitCode]);
    m_log.Write(CString("Exit code: ") + std::to_string(m_nExitCode).c_str());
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
