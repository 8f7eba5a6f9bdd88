// The install session every engine step works on.
#include "framework/winsupport.h"

#include "engine/session.h"

#include "engine/installlog.h"

CInstallSession::~CInstallSession()
{
    m_package.RemoveTempFolder(m_info.IsWindowsNT());
}

void CInstallSession::Log(const CString& strLine) const
{
    if (m_pLog)
        m_pLog->Write(strLine);
}
