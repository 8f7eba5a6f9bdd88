# PURGIXD.EXE: the same core with dos.cpp, the folder list of doslist.cpp
# and the runtime in this folder, compiled as 32-bit code that runs in real
# mode and linked by exe.ld. The runtime's headers stand in for the C
# library's; GCC's own freestanding headers give <stdint.h>, <stddef.h> and
# <stdarg.h>. __MSDOS__ is the macro DOS compilers predefine; dosio.h picks
# the separator by it.
enable_language(ASM)
set(DOSRT ${CMAKE_CURRENT_SOURCE_DIR}/dosio/dosrt)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE GCC_FREESTANDING_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

add_executable(PURGIXD
  main.cpp random.cpp json.cpp report.cpp ${PURGIXD_WIPE_SOURCES}
  dosio/dos.cpp dosio/oem_codepages.cpp dosio/dosfat.cpp dosio/doslist.cpp dosio/wildcard.cpp
  ${DOSRT}/start.S ${DOSRT}/dosrt.cpp ${DOSRT}/heap.cpp ${DOSRT}/clib.cpp
  ${DOSRT}/stdio.cpp ${DOSRT}/divide.cpp)
# CMake leaves the compiler's own folder out of include lists, as implicit;
# with -nostdinc it must be named.
target_include_directories(PURGIXD SYSTEM BEFORE PRIVATE ${DOSRT}/include)
target_include_directories(PURGIXD PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(PURGIXD PRIVATE "SHELL:-isystem ${GCC_FREESTANDING_INCLUDE}")
target_compile_definitions(PURGIXD PRIVATE __MSDOS__)
target_compile_options(PURGIXD PRIVATE
  -m16 -march=i386 -Os -nostdinc -ffreestanding -fno-pic -fno-stack-protector
  -fno-asynchronous-unwind-tables -mpreferred-stack-boundary=2
  -ffunction-sections -fdata-sections
  # Loops must stay loops: the runtime's own memcpy and memset are such loops.
  -fno-tree-loop-distribute-patterns
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics ${PROJECT_WARNINGS}>)
set_target_properties(PURGIXD PROPERTIES SUFFIX .EXE LINK_DEPENDS ${DOSRT}/exe.ld)
# ld alone, without the host's start files and libraries; the map shows
# where the 64 KiB of the data segment went.
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 --gc-sections --no-check-sections -T ${DOSRT}/exe.ld -Map=<TARGET>.map <OBJECTS> -o <TARGET>")
