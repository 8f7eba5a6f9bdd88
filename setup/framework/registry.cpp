// CRegistryKey, one open registry key.
#include "framework/winsupport.h"

#include "framework/registry.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/exceptions.h"
#include "framework/winmsgbox.h"

namespace {

BOOL Succeeded(LONG lResult)
{
    SetLastError(static_cast<DWORD>(lResult));
    return lResult == ERROR_SUCCESS ? TRUE : FALSE;
}

// The longest value name of the 95 family's registry.
const DWORD MAX_VALUE_NAME = 255;

} // namespace

BOOL CRegistryKey::Open(HKEY hRoot, LPCSTR pszSubKey, BOOL bCreate, REGSAM samDesired)
{
    char szNoClass[] = "";
    const LONG lResult =
        bCreate ? RegCreateKeyExA(hRoot, pszSubKey, 0, szNoClass, REG_OPTION_NON_VOLATILE,
                                  samDesired, nullptr, &m_hKey, nullptr)
                : RegOpenKeyExA(hRoot, pszSubKey, 0, samDesired, &m_hKey);
    if (lResult != ERROR_SUCCESS)
        m_hKey = nullptr;
    return Succeeded(lResult);
}

void CRegistryKey::Close()
{
    if (m_hKey) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

BOOL CRegistryKey::SetString(LPCSTR pszName, LPCSTR pszValue)
{
    const DWORD cbValue = static_cast<DWORD>(std::strlen(pszValue) + 1);
    return Succeeded(RegSetValueExA(m_hKey, pszName, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(pszValue), cbValue));
}

BOOL CRegistryKey::SetDWORD(LPCSTR pszName, DWORD dwValue)
{
    return Succeeded(RegSetValueExA(m_hKey, pszName, 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue));
}

BOOL CRegistryKey::QueryString(CString& strOut, LPCSTR pszName, CString strDefault)
{
    strOut.Empty();
    try {
        DWORD dwType = 0;
        DWORD cbData = 0;
        const LONG lSize = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, nullptr, &cbData);
        if (lSize == ERROR_SUCCESS) {
            // One byte more than the value holds, zero-filled: data stored
            // without a terminating zero still ends inside the buffer.
            std::vector<char> buffer(static_cast<std::size_t>(cbData) + 1, '\0');
            const LONG lRead = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType,
                                                reinterpret_cast<BYTE*>(buffer.data()), &cbData);
            strOut = buffer.data();
            return Succeeded(lRead);
        }
        SetLastError(static_cast<DWORD>(lSize));
    } catch (const std::bad_alloc&) {
        AfxReportException(CMemoryException());
    } catch (const CMemoryException& e) {
        AfxReportException(e);
    } catch (const CException&) {
    }
    strOut = strDefault;
    return FALSE;
}

BOOL CRegistryKey::QueryDWORD(DWORD* pdwOut, LPCSTR pszName, DWORD dwDefault)
{
    DWORD dwType = 0;
    DWORD cbData = 0;
    const LONG lSize = RegQueryValueExA(m_hKey, pszName, nullptr, &dwType, nullptr, &cbData);
    if (lSize == ERROR_SUCCESS && dwType == REG_DWORD) {
        DWORD dwValue = 0;
        cbData = sizeof dwValue;
        const LONG lRead = RegQueryValueExA(m_hKey, pszName, nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(&dwValue), &cbData);
        *pdwOut = lRead == ERROR_SUCCESS ? dwValue : dwDefault;
        return Succeeded(lRead);
    }
    *pdwOut = dwDefault;
    SetLastError(static_cast<DWORD>(lSize));
    return FALSE;
}

BOOL CRegistryKey::DeleteValue(LPCSTR pszName)
{
    return Succeeded(RegDeleteValueA(m_hKey, pszName));
}

BOOL CRegistryKey::GetValueName(DWORD nIndex, CString& strName)
{
    char szName[MAX_VALUE_NAME + 1];
    DWORD cchName = sizeof szName;
    if (!Succeeded(RegEnumValueA(m_hKey, nIndex, szName, &cchName, nullptr, nullptr, nullptr,
                                 nullptr)))
        return FALSE;
    strName = CString(szName, static_cast<int>(cchName));
    return TRUE;
}

BOOL CRegistryKey::GetSubKeyName(DWORD nIndex, CString& strName)
{
    char szName[MAX_VALUE_NAME + 1];
    DWORD cchName = sizeof szName;
    if (!Succeeded(RegEnumKeyExA(m_hKey, nIndex, szName, &cchName, nullptr, nullptr, nullptr,
                                 nullptr)))
        return FALSE;
    strName = CString(szName, static_cast<int>(cchName));
    return TRUE;
}

BOOL CRegistryKey::IsEmpty() const
{
    DWORD nSubKeys = 0;
    DWORD nValues = 0;
    return Succeeded(RegQueryInfoKeyA(m_hKey, nullptr, nullptr, nullptr, &nSubKeys, nullptr,
                                      nullptr, &nValues, nullptr, nullptr, nullptr, nullptr)) &&
           nSubKeys == 0 && nValues == 0;
}

BOOL CRegistryKey::DeleteKey(HKEY hRoot, LPCSTR pszSubKey)
{
    return Succeeded(RegDeleteKeyA(hRoot, pszSubKey));
}
