// The created folders after the setup information in uninstall.dat: what
// the setup-information reader alone takes from such a file, and what the
// uninstaller takes from files with and without them.
#include <gtest/gtest.h>

#include "core/createdfolders.h"
#include "stream_util.h"

namespace {

Bytes StoreWithFolders(CSetupInfo& info, const std::vector<CString>& folders)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    info.Serialize(ar);
    StoreCreatedFolders(ar, folders);
    ar.Close();
    return file.GetData();
}

std::vector<CString> LoadFolders(const Bytes& bytes)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    CSetupInfo info;
    info.Serialize(ar);
    std::vector<CString> folders{"stale"};
    LoadCreatedFolders(ar, folders);
    return folders;
}

TEST(CreatedFolders, FollowTheSetupInformationWhichReadsAsBefore)
{
    CSetupInfo info;
    LoadFrom(ShippedStream(), info);
    const std::vector<CString> folders{"C:\\Apps\\", "C:\\Apps\\Sub\\"};
    const Bytes bytes = StoreWithFolders(info, folders);
    const Bytes plain = StoreToBytes(info);
    ASSERT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(plain.size())), plain);
    EXPECT_EQ(LoadFolders(bytes), folders);
    EXPECT_TRUE(LoadFolders(plain).empty()) << "a file without them has none";
}

TEST(CreatedFolders, AListThatEndsEarlyFailsAsEndOfFile)
{
    CSetupInfo info;
    const Bytes bytes = StoreWithFolders(info, {"C:\\Apps\\"});
    const std::size_t nPlain = StoreToBytes(info).size();
    for (std::size_t n = nPlain + 1; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        try {
            LoadFolders(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)));
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

} // namespace
