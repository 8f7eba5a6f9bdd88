#include "framework/winsupport.h"

#include "app.h"

#include <objbase.h>

#include <new>

#include "framework/exceptions.h"
#include "framework/winmsgbox.h"
#include "installer.h"

CSetupApp theApp;

BOOL CSetupApp::InitInstance()
{
    // The shell links made during the installation need a single-threaded
    // apartment on this thread; a failure shows up there.
    CoInitialize(nullptr);
    try {
        CInstaller installer;
        installer.Run();
    } catch (const CException& e) {
        AfxReportException(e);
    } catch (const std::bad_alloc&) {
        AfxReportException(CMemoryException());
    } catch (...) {
    }
    return FALSE;
}

int CSetupApp::ExitInstance()
{
    CoUninitialize();
    return CWinApp::ExitInstance();
}
