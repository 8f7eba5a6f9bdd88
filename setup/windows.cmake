# The Win32 layer of setup and setup.exe with the Kronvik package inside.
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)

# The Win32 ground floor that setup.exe and its uninstaller share: the
# framework's Win32 part, the system-DLL loader and the registry key.
add_library(setupbase STATIC
  ${CMAKE_CURRENT_LIST_DIR}/framework/ansitext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/busywait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/ddx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/filestatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/folderacl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/gdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/security.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/singleinstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/syslib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/tempfolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/winapp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/winguard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/wininit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/winmsgbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/winres.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/wnd.cpp
)
target_link_libraries(setupbase PUBLIC setupcore gdi32 advapi32 user32 kernel32)
target_compile_options(setupbase PRIVATE ${PROJECT_WARNINGS})

# Setup's layers above it, each a library that links what lies below:
# the engine, with the system's answers it stands on (target folders,
# version, rights); the wizard; the driver, which setup.exe and the Wine
# tests link. Only DLLs the system protects (KnownDLLs) are imported;
# COMCTL32 and VERSION are loaded from the system folder at run time
# (framework/syslib).
add_library(setupengine STATIC
      ${CMAKE_CURRENT_LIST_DIR}/engine/diskspace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/fileinstall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/installed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/installlog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/regentries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/restart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/scope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/sequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/shortcut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/systemfolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/uninstalldata.cpp
)
target_link_libraries(setupengine PUBLIC setupbase shell32 ole32 uuid advapi32 user32 kernel32)

add_library(setupwizard STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wizard/directorydialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/installingpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/locationpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/messageboxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/progresscontrols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/progresswindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/setupwizard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/welcomepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/wizarddialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard/wizardpage.cpp
)
target_link_libraries(setupwizard PUBLIC setupengine shell32 ole32 gdi32 user32 kernel32)

add_library(setupwin STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app/checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/installer.cpp
)
target_link_libraries(setupwin PUBLIC setupwizard)

foreach(layer setupengine setupwizard setupwin)
  target_compile_options(${layer} PRIVATE ${PROJECT_WARNINGS})
endforeach()

# Where package/CMakeLists.txt puts the package.
set(KRONVIK_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)

# zkuninstall.exe, the product's uninstaller: on the Win32 ground floor
# with setup's reader of the stream, names, command line and registry
# key. It ships in the payload (KRONVIK_PACKAGE_DIR/payload) with the
# product's version block.
add_executable(zkuninstall WIN32
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/datafile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/pathnames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/pendingrenames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/privatecopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/removal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/zkuninstall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller/zkuninstall.rc
)
target_link_libraries(zkuninstall PRIVATE setupbase shell32 advapi32 user32 kernel32)
target_include_directories(zkuninstall PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uninstaller ${CMAKE_SOURCE_DIR}/package/payload)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/uninstaller/zkuninstall.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/uninstaller/zkuninstall.manifest)
target_compile_options(zkuninstall PRIVATE ${PROJECT_WARNINGS})
# No symbols: the payload ships inside setup.exe.
target_link_options(zkuninstall PRIVATE -s)
set_target_properties(zkuninstall PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${KRONVIK_PACKAGE_DIR}/payload)
# The support address written as "HelpLink" of the uninstall-list entry.
set(SETUP_HELP_LINK "https://kronvik.example.org/support" CACHE STRING
    "Support web address of the product, for the list of installed programs")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/engine/regentries.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "SETUP_HELP_LINK=\"${SETUP_HELP_LINK}\"")

# Icon 128: a parcel with an arrow, 32 x 32 and 16 x 16, 16 colours.
set(setup_res_out ${CMAKE_CURRENT_BINARY_DIR}/res)
add_custom_command(OUTPUT ${setup_res_out}/setup.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${setup_res_out}
  COMMAND ${IMAGEMAGICK_CONVERT} -size 32x32 xc:none
          -fill "#808000" -draw "rectangle 5,14 26,29"
          -fill "#ffff00" -draw "rectangle 5,14 26,17"
          -fill "#000080" -draw "polygon 16,12 23,5 19,5 19,0 13,0 13,5 9,5"
          -fill "#000000" -draw "line 16,18 16,29"
          ( +clone -resize 16x16 )
          -colors 16 -type Palette ${setup_res_out}/setup.ico
  VERBATIM)

# The pages' pictures, small (in the templates) and large (120 dpi and up).
set(setup_pictures)
foreach(kind welcome location installing)
  foreach(size small:124:255 large:161:313)
    string(REPLACE ":" ";" size_parts ${size})
    list(GET size_parts 0 size_name)
    list(GET size_parts 1 width)
    list(GET size_parts 2 height)
    set(picture ${setup_res_out}/${kind}-${size_name}.bmp)
    add_custom_command(OUTPUT ${picture}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${setup_res_out}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/res/make-picture ${kind} ${width} ${height} ${picture}
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/res/make-picture
      VERBATIM)
    list(APPEND setup_pictures ${picture})
  endforeach()
endforeach()
add_custom_target(setup_pictures DEPENDS ${setup_pictures})

set(setup_rc ${CMAKE_CURRENT_LIST_DIR}/res/setup.rc)
set_source_files_properties(${setup_rc} PROPERTIES OBJECT_DEPENDS
  "${setup_res_out}/setup.ico;${setup_pictures};${CMAKE_CURRENT_LIST_DIR}/res/dialogs.rc;${CMAKE_CURRENT_LIST_DIR}/res/strings.rc;${CMAKE_CURRENT_LIST_DIR}/res/resource.h;${CMAKE_CURRENT_LIST_DIR}/res/setup.manifest;${KRONVIK_PACKAGE_DIR}/setupinf.dat;${CMAKE_SOURCE_DIR}/package/LICENSE-AND-DISCLAIMER.TXT;${KRONVIK_PACKAGE_DIR}/payload/kronvik.exe;${KRONVIK_PACKAGE_DIR}/payload/kronvik.dll;${KRONVIK_PACKAGE_DIR}/payload/zkuninstall.exe;${KRONVIK_PACKAGE_DIR}/payload/kronvik.hlp;${KRONVIK_PACKAGE_DIR}/payload/kronvik.cnt;${KRONVIK_PACKAGE_DIR}/payload/servers.txt;${KRONVIK_PACKAGE_DIR}/payload/HandLong.bmp.sample;${KRONVIK_PACKAGE_DIR}/payload/HandShort.bmp.sample")

add_executable(setup WIN32
  ${CMAKE_CURRENT_LIST_DIR}/app/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/winmain.cpp
  ${setup_rc}
  ${setup_res_out}/setup.ico
)
target_include_directories(setup PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/res
  ${setup_res_out}
  ${KRONVIK_PACKAGE_DIR}
  ${KRONVIK_PACKAGE_DIR}/payload
  ${CMAKE_SOURCE_DIR}/package)
target_link_libraries(setup PRIVATE setupwin)
target_compile_options(setup PRIVATE ${PROJECT_WARNINGS})
add_dependencies(setup kronvik_package setup_pictures)
