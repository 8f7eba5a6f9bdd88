#ifndef SETUP_FRAMEWORK_WINSUPPORT_H
#define SETUP_FRAMEWORK_WINSUPPORT_H

// Every Win32 source of setup includes this header first, so that all of
// them see the same <windows.h>: the API level of Windows NT 4.0 (the
// oldest system setup runs on), without the rarely used parts and without
// the min/max macros.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0400
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winsvc.h>

// An export of a system DLL that the program imports, and so has mapped
// before its first instruction, as a pointer of type Fn; null where the
// system lacks it. What came after Windows 95 and NT 4.0 is bound this way:
// the loader of those systems refuses a program whose import table names
// a function they do not export.
template <typename Fn>
Fn* AfxImportedDllFunction(LPCSTR pszModule, LPCSTR pszName)
{
    return reinterpret_cast<Fn*>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(pszModule), pszName)));
}

// Sole owner of one Win32 handle, closed when the owner goes. Traits name
// the handle type, its "no handle" value and how to close it.
template <typename Traits>
class CScopedHandle {
public:
    using Handle = typename Traits::Handle;

    CScopedHandle() = default;
    explicit CScopedHandle(Handle h) : m_h(h) {}
    ~CScopedHandle() { Reset(); }

    CScopedHandle(const CScopedHandle&) = delete;
    CScopedHandle& operator=(const CScopedHandle&) = delete;
    CScopedHandle(CScopedHandle&& other) noexcept : m_h(other.m_h) { other.m_h = Traits::Invalid(); }
    CScopedHandle& operator=(CScopedHandle&& other) noexcept
    {
        if (this != &other) {
            Reset(other.m_h);
            other.m_h = Traits::Invalid();
        }
        return *this;
    }

    Handle Get() const { return m_h; }
    explicit operator bool() const { return m_h != Traits::Invalid(); }

    void Reset(Handle h = Traits::Invalid())
    {
        if (m_h != Traits::Invalid())
            Traits::Close(m_h);
        m_h = h;
    }

private:
    Handle m_h = Traits::Invalid();
};

// Processes, threads, events: null when absent.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};

// Files from CreateFile: INVALID_HANDLE_VALUE when absent.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};

struct ServiceHandleTraits {
    using Handle = SC_HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CloseServiceHandle(h); }
};

struct ModuleHandleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};

using CScopedKernelHandle = CScopedHandle<KernelHandleTraits>;
using CScopedFileHandle = CScopedHandle<FileHandleTraits>;
using CScopedFindHandle = CScopedHandle<FindHandleTraits>;
using CScopedServiceHandle = CScopedHandle<ServiceHandleTraits>;
using CScopedModule = CScopedHandle<ModuleHandleTraits>;

#endif
