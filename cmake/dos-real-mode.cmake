# Real-mode MS-DOS: the host GCC in 16-bit mode (-m16) with the project's own
# runtime (purgixd/dosio/dosrt), linked by ld into an MZ executable. Nothing
# of the host's C library is used, so the compiler checks only compile.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(PURGIXD_DOS ON)
