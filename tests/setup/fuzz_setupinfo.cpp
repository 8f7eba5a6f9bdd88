// Fuzz target of the setup-information loader: any input either loads or
// fails with one of the framework's exceptions; nothing else may happen.
// What loads must store, and the stored form must load and store again to
// the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/setupinfo.h"
#include "framework/archive.h"
#include "framework/file.h"

namespace {

std::vector<BYTE> Store(CSetupInfo& info)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    info.Serialize(ar);
    ar.Close();
    return file.GetData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CSetupInfo info;
    try {
        CMemFile file(pData, nSize);
        CArchive ar(&file, CArchive::load);
        info.Serialize(ar);
    } catch (const CException&) {
        return 0;
    }
    const std::vector<BYTE> stored = Store(info);
    CSetupInfo reloaded;
    CMemFile file(stored.data(), stored.size());
    CArchive ar(&file, CArchive::load);
    reloaded.Serialize(ar);
    if (ar.GetBytesLeft() != 0 || Store(reloaded) != stored)
        std::abort();
    return 0;
}
