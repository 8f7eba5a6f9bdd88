// The path macros of registry entries and their expansion against the setup information.
#include "core/macros.h"

#include "core/setupinfo.h"

const char MACRO_INSTALLLOCATION[] = "@INSTALLLOCATION";
const char MACRO_INSTALLPATH[] = "@INSTALLPATH";
const char MACRO_INSTALLNAME[] = "@INSTALLNAME";
const char MACRO_RESOURCENAME[] = "@RESOURCENAME";

void EnsureTrailingBackslash(CString& strPath)
{
    if (!strPath.IsEmpty() && strPath.GetAt(strPath.GetLength() - 1) != '\\')
        strPath += '\\';
}

void ReplaceMacro(CString& strText, LPCSTR pszName, LPCSTR pszValue)
{
    const int nPos = strText.Find(pszName);
    if (nPos < 0)
        return;
    const int nNameLength = CString(pszName).GetLength();
    strText = strText.Left(nPos) + pszValue + strText.Mid(nPos + nNameLength);
}

namespace {

// The four replacements in their fixed order: a value holding a later
// macro's name is expanded by that later step.
CString ExpandMacros(CString strText, const CSetupFile& file)
{
    const CString strFolder = file.GetFolder();
    const CString strFileName = file.GetFileName();
    ReplaceMacro(strText, MACRO_INSTALLLOCATION, strFolder + strFileName);
    ReplaceMacro(strText, MACRO_INSTALLPATH, strFolder);
    ReplaceMacro(strText, MACRO_INSTALLNAME, strFileName);
    ReplaceMacro(strText, MACRO_RESOURCENAME, file.GetResourceName());
    return strText;
}

} // namespace

BOOL ExpandRegistryMacros(CSetupFile& file)
{
    for (DWORD i = 0; i < file.GetRegEntryCount(); ++i) {
        CSetupRegEntry& entry = file.GetRegEntry(i);
        entry.SetValueName(ExpandMacros(entry.GetValueName(), file));
        entry.SetValueData(ExpandMacros(entry.GetValueData(), file));
    }
    return TRUE;
}
