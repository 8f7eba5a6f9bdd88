// CRegistryKey on the Wine registry of the throwaway prefix, below a key
// of its own that each test removes again.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/registry.h"

namespace {

const char TEST_ROOT[] = "Software\\SetupRegistryTest";

// Removes the children before the key itself, because RegDeleteKeyA refuses a key that still has
// subkeys. A key that cannot be opened, for example one that does not exist, is skipped silently.
void DeleteTree(HKEY hParent, const char* pszSubKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hParent, pszSubKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return;
    char szChild[256];
    // The index stays 0 because each deletion moves the rest up: with A and B, deleting A makes B
    // the new entry 0. Counting upwards would skip B.
    while (RegEnumKeyA(hKey, 0, szChild, sizeof szChild) == ERROR_SUCCESS)
        DeleteTree(hKey, szChild);
    RegCloseKey(hKey);
    RegDeleteKeyA(hParent, pszSubKey);
}

// The raw type and bytes of a value, read past the class under test.
bool RawValue(const char* pszSubKey, const char* pszName, DWORD& dwType, std::string& strBytes)
{
    // Values of more than 256 bytes do not fit the buffer and are reported as a failure, with
    // strBytes empty. The bytes are copied by count, so terminators and embedded zeros stay
    // visible to the caller.
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, pszSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    char buffer[256];
    DWORD cb = sizeof buffer;
    const LONG l = RegQueryValueExA(hKey, pszName, nullptr, &dwType,
                                    reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(hKey);
    strBytes.assign(buffer, l == ERROR_SUCCESS ? cb : 0);
    return l == ERROR_SUCCESS;
}

class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_key.Open(HKEY_CURRENT_USER, TEST_ROOT, TRUE));
    }
    void TearDown() override
    {
        // Closed before the tree is deleted, since a deleted key does not fully go away until its
        // last handle is closed.
        m_key.Close();
        DeleteTree(HKEY_CURRENT_USER, TEST_ROOT);
    }

    // Writes past the setters of the class, so that a test can store types and lengths of its own
    // choosing, such as a string without its terminator. The ASSERT_ in here leaves only this
    // helper; the calling test carries on.
    void SetRaw(const char* pszName, DWORD dwType, const void* pData, DWORD cb)
    {
        ASSERT_EQ(RegSetValueExA(m_key.GetHandle(), pszName, 0, dwType,
                                 static_cast<const BYTE*>(pData), cb),
                  ERROR_SUCCESS);
    }

    CRegistryKey m_key;
};

TEST_F(RegistryKeyTest, OpenWithCreateMakesMissingParents)
{
    const std::string strDeep = std::string(TEST_ROOT) + "\\Level1\\Level2";
    CRegistryKey key;
    // The value 1234 is a marker used throughout these tests. It shows that the class sets the
    // last error itself, also to 0 on success, instead of leaving an older code behind.
    SetLastError(1234);
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, strDeep.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key.GetHandle(), nullptr) << "a failed open leaves the object closed";

    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, strDeep.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), 0u);
    key.Close();
    EXPECT_EQ(key.GetHandle(), nullptr);
    // Opening Level1 without the create flag proves that the parent was made along with Level2.
    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, (std::string(TEST_ROOT) + "\\Level1").c_str(), FALSE));
    key.Close();
    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, strDeep.c_str(), FALSE));
}

TEST_F(RegistryKeyTest, WritersStoreTypeAndBytes)
{
    struct Case {
        const char* pszName;
        const char* pszString; // null: the DWORD below
        DWORD dwValue;
        DWORD dwType;
        std::string strBytes;
    };
    // The expected bytes include the terminator, so "abc" takes 4 and the empty string 1. They are
    // built with explicit lengths, as a plain literal would stop at the first zero. The number
    // 0x01020304 is stored low byte first, as 04 03 02 01, and the empty name stands for the key's
    // default value.
    const Case cases[] = {
        {"Empty", "", 0, REG_SZ, std::string(1, '\0')},
        {"Text", "abc", 0, REG_SZ, std::string("abc\0", 4)},
        {"", "default value", 0, REG_SZ, std::string("default value\0", 14)},
        {"Count", nullptr, 0x01020304, REG_DWORD, std::string("\x04\x03\x02\x01", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SetLastError(1234);
        EXPECT_TRUE(c.pszString ? m_key.SetString(c.pszName, c.pszString)
                                : m_key.SetDWORD(c.pszName, c.dwValue));
        EXPECT_EQ(GetLastError(), 0u);
        DWORD dwType = 0;
        std::string strBytes;
        ASSERT_TRUE(RawValue(TEST_ROOT, c.pszName, dwType, strBytes));
        EXPECT_EQ(dwType, c.dwType);
        EXPECT_EQ(strBytes, c.strBytes);
    }
}

TEST_F(RegistryKeyTest, QueryString)
{
    SetRaw("Empty", REG_SZ, "", 1);
    SetRaw("Text", REG_SZ, "Program Files", 14);
    SetRaw("Unterminated", REG_BINARY, "xyz", 3);
    // Stored low byte first as 61 62 63 00, which read as text is "abc" with its terminator.
    const DWORD dwNumber = 0x00636261; // "abc" and a zero byte
    SetRaw("Number", REG_DWORD, &dwNumber, 4);
    struct Case {
        const char* pszName;
        BOOL bResult;
        const char* pszExpected;
        DWORD dwLastError;
    };
    // QueryString does not insist on REG_SZ: binary and DWORD data come back as text, and missing
    // terminators are made up for. Only the missing value yields the fallback, together with
    // FALSE.
    const Case cases[] = {
        {"Missing", FALSE, "fallback", ERROR_FILE_NOT_FOUND},
        {"Empty", TRUE, "", 0},
        {"Text", TRUE, "Program Files", 0},
        {"Unterminated", TRUE, "xyz", 0},
        {"Number", TRUE, "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CString strOut("previous");
        SetLastError(1234);
        EXPECT_EQ(m_key.QueryString(strOut, c.pszName, "fallback"), c.bResult);
        EXPECT_EQ(GetLastError(), c.dwLastError);
        EXPECT_STREQ(strOut, c.pszExpected);
    }
}

TEST_F(RegistryKeyTest, QueryDWORD)
{
    const DWORD dwValue = 42;
    SetRaw("Count", REG_DWORD, &dwValue, 4);
    SetRaw("Text", REG_SZ, "42", 3);
    struct Case {
        const char* pszName;
        BOOL bResult;
        DWORD dwExpected;
        DWORD dwLastError;
    };
    // The Text row fails although the registry read itself works, so the result is FALSE with a
    // last error of 0. A caller can thus tell a value of the wrong kind from a missing one; both
    // give the default 7.
    const Case cases[] = {
        {"Count", TRUE, 42, 0},
        {"Text", FALSE, 7, 0},
        {"Missing", FALSE, 7, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // 99 is neither the stored 42 nor the default 7, so an output left unwritten would be
        // noticed.
        DWORD dwOut = 99;
        SetLastError(1234);
        EXPECT_EQ(m_key.QueryDWORD(&dwOut, c.pszName, 7), c.bResult);
        EXPECT_EQ(GetLastError(), c.dwLastError);
        EXPECT_EQ(dwOut, c.dwExpected);
    }
}

TEST_F(RegistryKeyTest, OperationsOnAClosedKeyFailWithTheRegistryCode)
{
    CRegistryKey closed;
    SetLastError(0);
    EXPECT_FALSE(closed.SetString("Name", "value"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The default is delivered even when the key is closed, so the output is set on failure too.
    DWORD dwOut = 0;
    EXPECT_FALSE(closed.QueryDWORD(&dwOut, "Name", 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(dwOut, 5u);
}

TEST_F(RegistryKeyTest, OpenAsksForTheAccessGiven)
{
    ASSERT_TRUE(m_key.SetString("Name", "value"));
    CRegistryKey reader;
    ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, TEST_ROOT, FALSE, KEY_READ));
    CString strValue;
    EXPECT_TRUE(reader.QueryString(strValue, "Name", ""));
    EXPECT_STREQ(strValue, "value");
    SetLastError(0);
    EXPECT_FALSE(reader.SetString("Name", "other")) << "a key opened for reading only";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    reader.Close();

    const std::string strNew = std::string(TEST_ROOT) + "\\Made";
    // KEY_SET_VALUE is what lets the SetDWORD below succeed; with KEY_READ alone, writing was
    // refused above.
    ASSERT_TRUE(reader.Open(HKEY_CURRENT_USER, strNew.c_str(), TRUE, KEY_READ | KEY_SET_VALUE));
    EXPECT_TRUE(reader.SetDWORD("Count", 1));
}

TEST_F(RegistryKeyTest, ValuesAreListedAndDeleted)
{
    EXPECT_TRUE(m_key.IsEmpty());
    ASSERT_TRUE(m_key.SetString("First", "1"));
    ASSERT_TRUE(m_key.SetDWORD("Second", 2));
    EXPECT_FALSE(m_key.IsEmpty());

    std::vector<std::string> names;
    CString strName("kept");
    DWORD nIndex = 0;
    while (m_key.GetValueName(nIndex, strName)) {
        names.push_back(strName.GetString());
        ++nIndex;
    }
    // Read straight after the loop, before another call can change it: running off the end must be
    // distinguishable from a real failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // The registry promises no order for its values, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
    // The loop left the last name found in here, so a known text is put back before the failing
    // call. nIndex is now 2, one past the last value.
    strName = "kept";
    EXPECT_FALSE(m_key.GetValueName(nIndex, strName));
    EXPECT_STREQ(strName, "kept") << "a failure leaves the name as it was";

    SetLastError(1234);
    EXPECT_TRUE(m_key.DeleteValue("First"));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_FALSE(m_key.DeleteValue("First"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(m_key.DeleteValue("Second"));
    EXPECT_TRUE(m_key.IsEmpty());
}

TEST_F(RegistryKeyTest, ValueNamesOfUpTo255Characters)
{
    const std::string strLongest(255, 'n');
    ASSERT_TRUE(m_key.SetString(strLongest.c_str(), "x"));
    CString strName;
    EXPECT_TRUE(m_key.GetValueName(0, strName));
    EXPECT_EQ(strName.GetString(), strLongest);
    // Deleted so that the longer name below is the only value and therefore the one at index 0.
    ASSERT_TRUE(m_key.DeleteValue(strLongest.c_str()));

    // Storing a name of 256 characters works; the limit lies in GetValueName, which reports
    // ERROR_MORE_DATA instead of a shortened name.
    const std::string strLonger(256, 'n');
    ASSERT_TRUE(m_key.SetString(strLonger.c_str(), "x"));
    EXPECT_FALSE(m_key.GetValueName(0, strName));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

TEST_F(RegistryKeyTest, AKeyWithASubkeyIsNotEmptyListsItAndDeleteKeyRemovesAnEmptyOne)
{
    const std::string strChild = std::string(TEST_ROOT) + "\\Child";
    CRegistryKey child;
    ASSERT_TRUE(child.Open(HKEY_CURRENT_USER, strChild.c_str(), TRUE));
    child.Close();
    // The key has no values here, so the subkey alone makes it count as not empty.
    EXPECT_FALSE(m_key.IsEmpty());
    CString strName("kept");
    EXPECT_TRUE(m_key.GetSubKeyName(0, strName));
    EXPECT_STREQ(strName, "Child");
    EXPECT_FALSE(m_key.GetSubKeyName(1, strName));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_STREQ(strName, "Child") << "a failure leaves the name as it was";

    SetLastError(1234);
    EXPECT_TRUE(CRegistryKey::DeleteKey(HKEY_CURRENT_USER, strChild.c_str()));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_FALSE(child.Open(HKEY_CURRENT_USER, strChild.c_str(), FALSE));
    EXPECT_TRUE(m_key.IsEmpty());
    EXPECT_FALSE(CRegistryKey::DeleteKey(HKEY_CURRENT_USER, strChild.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // FALSE from IsEmpty can also mean that the question failed, so code that removes empty keys
    // does not take an unreadable key for one.
    CRegistryKey closed;
    EXPECT_FALSE(closed.IsEmpty()) << "a key that cannot be asked";
}

TEST_F(RegistryKeyTest, DestroyingAnOpenObjectClosesItsKey)
{
    HKEY hKey = nullptr;
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, TEST_ROOT, FALSE));
        // The bare handle is kept beyond the object's life. The query asks for nothing and only
        // tests whether the handle is valid: it must succeed inside the block, so that the failure
        // after it can be put down to the destructor.
        hKey = key.GetHandle();
        EXPECT_EQ(RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
}

} // namespace
