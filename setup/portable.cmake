# The portable ground floor of setup: the framework's portable classes, the
# setup information with its names, the pure path helpers and the command
# line. Built in every tree; the Windows programs and the host tools link it.
add_library(setupcore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/core/cmdline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/createdfolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/folderpath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/installscope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/codepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/cstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/sha256.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/macros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/setupinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/setupnames.cpp
)
target_include_directories(setupcore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(setupcore PRIVATE ${PROJECT_WARNINGS})
