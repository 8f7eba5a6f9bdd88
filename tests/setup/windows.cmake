# Wine tests of setup's Win32 layer: mingw GoogleTest programs run through
# tests/e2e/wine-run, each in a throwaway prefix.
set(wine_run ${CMAKE_SOURCE_DIR}/tests/e2e/wine-run)

# Shared by the test programs: helpers, the message box driver, the wizard
# robot and the resources (setup's message texts and a small test package).
add_library(setup_win_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/win_msgbox_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/wizard_robot.cpp)
target_include_directories(setup_win_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_SOURCE_DIR}/tests/e2e)
target_link_libraries(setup_win_test_support PUBLIC setupwin GTest::gtest comctl32)
target_compile_options(setup_win_test_support PRIVATE ${PROJECT_WARNINGS})

set(test_rc ${CMAKE_CURRENT_LIST_DIR}/win_test.rc)
set(test_data ${CMAKE_CURRENT_LIST_DIR}/win_data)
set(setup_res_out ${CMAKE_BINARY_DIR}/setup/res)
set_source_files_properties(${test_rc} PROPERTIES OBJECT_DEPENDS
  "${test_data}/payload.bin;${test_data}/empty.bin;${test_data}/licence.txt;${CMAKE_SOURCE_DIR}/setup/res/strings.rc;${CMAKE_SOURCE_DIR}/setup/res/dialogs.rc;${setup_res_out}/welcome-small.bmp")

function(add_setup_wine_test name)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${test_rc})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/setup/res ${test_data} ${setup_res_out})
  add_dependencies(${name} setup_pictures)
  target_link_libraries(${name} PRIVATE setup_win_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${PROJECT_WARNINGS})
endfunction()

# add_wine_run(NAME PROGRAM [SETUP shell-command] [OVERRIDES dlls]
#              [TMPFS X=SIZE] [THEN program-arguments] [COPIES file ...]
#              [ARGS program-arguments ...])
# COPIES are put beside the program in C:\tests; TMPFS gives drive X a
# tmpfs of that size (the test is skipped where none can be mounted); THEN
# runs the program a second time in the same prefix, after its Wine has
# stopped (as after a restart), and that run decides.
function(add_wine_run name program)
  cmake_parse_arguments(arg "" "SETUP;OVERRIDES;TMPFS;THEN" "COPIES;ARGS" ${ARGN})
  set(copy_options)
  foreach(file ${arg_COPIES})
    list(APPEND copy_options --copy ${file})
  endforeach()
  if(arg_TMPFS)
    list(APPEND copy_options --tmpfs ${arg_TMPFS})
  endif()
  add_test(NAME ${name}
    COMMAND ${wine_run} ${copy_options} -- $<TARGET_FILE:${program}> ${arg_ARGS})
  set(env)
  if(arg_SETUP)
    list(APPEND env "WINE_RUN_SETUP=${arg_SETUP}")
  endif()
  if(arg_OVERRIDES)
    list(APPEND env "WINE_EXTRA_OVERRIDES=${arg_OVERRIDES}")
  endif()
  if(arg_THEN)
    list(APPEND env "WINE_RUN_THEN=${arg_THEN}")
  endif()
  if(env)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

add_setup_wine_test(win_package_test)
add_wine_run(setup_win_package win_package_test)

add_setup_wine_test(win_registry_test)
add_wine_run(setup_win_registry win_registry_test)

add_setup_wine_test(win_folders_test)
add_wine_run(setup_win_folders_shell win_folders_test ARGS --gtest_filter=FoldersWithShell.*)
add_wine_run(setup_win_folders_noshell win_folders_test
  ARGS --gtest_filter=FoldersWithoutShell.*
  SETUP "wine reg add 'HKCU\\Software\\Wine\\AppDefaults\\win_folders_test.exe\\DllOverrides' /v shell32 /d '' /f >/dev/null 2>&1")

# The checks under emulated Windows versions; services.exe disabled takes
# the administrator rights away (the service manager cannot be opened).
add_setup_wine_test(win_checks_test)
add_wine_run(setup_win_checks_table win_checks_test ARGS --gtest_filter=WindowsVersion.*)
function(add_checks_run name version filter)
  add_wine_run(${name} win_checks_test ${ARGN}
    ARGS --gtest_filter=${filter}.*
    SETUP "wine reg add 'HKCU\\Software\\Wine' /v Version /d ${version} /f >/dev/null 2>&1")
endfunction()
add_checks_run(setup_win_checks_win95 win95 CheckSystemOn95Family)
add_checks_run(setup_win_checks_win98 win98 CheckSystemOn95Family)
add_checks_run(setup_win_checks_win95_noadmin win95 CheckSystemOn95Family OVERRIDES services.exe=d)
add_checks_run(setup_win_checks_nt351 nt351 CheckSystemUnsupported)
add_checks_run(setup_win_checks_win31 win31 CheckSystemUnsupported)
add_checks_run(setup_win_checks_nt40 nt40 CheckSystemOnNTAsAdministrator)
add_checks_run(setup_win_checks_winxp winxp CheckSystemOnNTAsAdministrator)
add_checks_run(setup_win_checks_nt40_noadmin nt40 CheckSystemOnNTWithoutAdministrator
  OVERRIDES services.exe=d)

add_setup_wine_test(win_framework_test)
add_wine_run(setup_win_framework win_framework_test)

# The test starts copies of the build's setup.exe, put beside it.
add_setup_wine_test(win_setup_exe_test)
target_link_libraries(win_setup_exe_test PRIVATE version)
add_dependencies(win_setup_exe_test setup)
add_wine_run(setup_win_setup_exe win_setup_exe_test COPIES $<TARGET_FILE:setup>)

# The wizard of setup.exe driven by the robot.
add_setup_wine_test(win_wizard_test)
add_dependencies(win_wizard_test setup)
add_wine_run(setup_win_wizard win_wizard_test COPIES $<TARGET_FILE:setup>
  ARGS --gtest_filter=-WizardSmallDrive.*)
# Drive T: on a tmpfs too small for the package (root only; skipped otherwise).
add_test(NAME setup_win_wizard_small_drive
  COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/small-drive-run --copy $<TARGET_FILE:setup>
          -- $<TARGET_FILE:win_wizard_test> --gtest_filter=WizardSmallDrive.*)
set_tests_properties(setup_win_wizard_small_drive PROPERTIES SKIP_RETURN_CODE 77)

# The wizard's pages in the test program's own process; D: is a test
# folder with a subfolder Apps, for the folder browser.
add_setup_wine_test(win_wizard_pages_test)
set(d_drive "mkdir -p \"$WINEPREFIX/drive_c/ddrive/Apps\" && ln -s ../drive_c/ddrive \"$WINEPREFIX/dosdevices/d:\"")
add_wine_run(setup_win_wizard_pages win_wizard_pages_test SETUP "${d_drive}"
  ARGS --gtest_filter=-PageLayout.*)
# The pages at larger resolutions, with the fonts that give the dialogs
# their true proportions: Wine's Tahoma in place of MS Sans Serif.
set(tahoma_fonts "cp /usr/share/wine/fonts/*.ttf \"$WINEPREFIX/drive_c/windows/Fonts/\" && wine reg add 'HKCU\\Software\\Wine\\Fonts\\Replacements' /v 'MS Sans Serif' /d Tahoma /f >/dev/null 2>&1")
add_wine_run(setup_win_wizard_layout win_wizard_pages_test
  ARGS --gtest_filter=PageLayout.*
  SETUP "${tahoma_fonts}")
foreach(dpi 120 144)
  add_wine_run(setup_win_wizard_pages_${dpi}dpi win_wizard_pages_test
    ARGS --gtest_filter=PageLook.*:PageLayout.* --logpixels=${dpi}
    SETUP "${tahoma_fonts} && wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d ${dpi} /f >/dev/null 2>&1")
endforeach()

# The wizard engine with test pages.
add_setup_wine_test(win_wizard_engine_test)
add_wine_run(setup_win_wizard_engine win_wizard_engine_test)

# Installations by the real setup.exe, one scenario per prefix.
add_setup_wine_test(win_install_test)
target_link_libraries(win_install_test PRIVATE uuid)
add_dependencies(win_install_test setup)
# add_install_run(NAME TEST [SETUP ...] [TMPFS ...] [ARGS ...])
function(add_install_run name filter)
  cmake_parse_arguments(arg "" "SETUP;TMPFS;THEN" "ARGS" ${ARGN})
  set(options)
  foreach(key SETUP TMPFS THEN)
    if(arg_${key})
      list(APPEND options ${key} "${arg_${key}}")
    endif()
  endforeach()
  add_wine_run(${name} win_install_test COPIES $<TARGET_FILE:setup> ${options}
    ARGS --gtest_filter=InstallTest.${filter} ${arg_ARGS})
endfunction()
add_install_run(setup_win_install_fresh FreshInstallOfTheShippedPackage)
add_install_run(setup_win_install_second SecondInstallComparesVersions)
add_install_run(setup_win_install_in_use_nt FileInUseIsReplacedAtTheNextRestart)
add_install_run(setup_win_install_in_use_win98 FileInUseIsReplacedAtTheNextRestart
  SETUP "wine reg add 'HKCU\\Software\\Wine' /v Version /d win98 /f >/dev/null 2>&1")
add_install_run(setup_win_install_restart_refused RefusedRestartShowsMessage16)
add_install_run(setup_win_install_restart_now RestartNowReplacesTheFileInUse
  THEN --gtest_filter=InstallTest.AfterTheRestart)
add_install_run(setup_win_install_shortcuts ShortcutsOffOrTheirFolderMissing)
add_install_run(setup_win_install_unwritable UnwritableFileIsAFailedCopy)
add_install_run(setup_win_uninstall UninstallRemovesWhatSetupWrote
  THEN --gtest_filter=InstallTest.UninstallThenRestart)
add_install_run(setup_win_uninstall_twice UninstallKeepsASharedFileStillCounted)
add_install_run(setup_win_uninstall_parents UninstallRemovesTheParentFoldersSetupMade)
add_install_run(setup_win_uninstall_pending UninstallCancelsAReplacementWaitingForTheRestart
  THEN --gtest_filter=InstallTest.UninstallCancelsAReplacementAfterTheRestart)
add_install_run(setup_win_uninstall_pending_win98 UninstallCancelsAReplacementWaitingForTheRestart
  SETUP "wine reg add 'HKCU\\Software\\Wine' /v Version /d win98 /f >/dev/null 2>&1"
  THEN --gtest_filter=InstallTest.UninstallCancelsAReplacementAfterTheRestart)
add_install_run(setup_win_uninstall_no_restart UninstallWithNothingInUseNeedsNoRestart)
add_install_run(setup_win_uninstall_hostile UninstallRefusesDataNotWrittenBySetup)
add_install_run(setup_win_uninstall_data
  "UninstallRefusesBadDataFiles:InstallTest.UninstallRefusesEntriesTheProductCannotOwn:InstallTest.UninstallShowsItsUsage:InstallTest.UninstallAsksOnceUnlessSilent:InstallTest.UninstallListsWhatItLeft")
add_install_run(setup_win_uninstall_win98 UninstallOnWindows98UsesWininit
  SETUP "wine reg add 'HKCU\\Software\\Wine' /v Version /d win98 /f >/dev/null 2>&1"
  THEN --gtest_filter=InstallTest.UninstallOnWindows98AfterTheRestart)
add_install_run(setup_win_install_packages ChangedPackages)
# E: is a tmpfs that the test fills but for the free space of each case.
add_install_run(setup_win_install_no_space SpaceCheckCountsClustersAndTheUninstallData TMPFS e=1m)
add_install_run(setup_win_install_data_not_written UninstallDataThatCannotBeWrittenTakesTheEntryAway)

# The engine's own calls and the progress walk, in this program's process.
add_setup_wine_test(win_engine_test)
add_dependencies(win_engine_test setup)
add_wine_run(setup_win_engine win_engine_test COPIES $<TARGET_FILE:setup>)

# Not a test: make demo walks the wizard with it and photographs each page.
add_executable(wizard_demo ${CMAKE_SOURCE_DIR}/tests/e2e/wizard_demo.cpp)
target_link_libraries(wizard_demo PRIVATE setup_win_test_support)
target_compile_options(wizard_demo PRIVATE ${PROJECT_WARNINGS})

# Unattended installs by setup.exe's switches, one scenario per prefix.
add_setup_wine_test(win_unattended_test)
target_link_libraries(win_unattended_test PRIVATE advapi32 version)
add_dependencies(win_unattended_test setup)
function(add_unattended_run name filter)
  add_wine_run(${name} win_unattended_test COPIES $<TARGET_FILE:setup> ${ARGN}
    ARGS --gtest_filter=Unattended.${filter})
endfunction()
add_unattended_run(setup_win_unattended_verysilent VerySilentInstallsWithoutAnyWindow)
add_unattended_run(setup_win_unattended_silent SilentShowsOnlyTheProgress)
add_unattended_run(setup_win_unattended_wizard WizardWithoutMessageBoxes)
add_unattended_run(setup_win_unattended_in_use FileInUseGivesRestartNeeded)
# E: is a read-only tmpfs (root only; skipped otherwise).
add_unattended_run(setup_win_unattended_read_only NonWritableFolderGivesFailure TMPFS e=1m,ro)
add_unattended_run(setup_win_unattended_dir_code_page DirTheCodePageCannotHoldIsRefused)
add_unattended_run(setup_win_unattended_usage
  "BadOptionGivesUsage:Unattended.HelpShowsTheUsageUnbroken:Unattended.RefusedCommandLineIsLogged")
add_unattended_run(setup_win_unattended_old_windows OldWindowsGivesRefusal
  SETUP "wine reg add 'HKCU\\Software\\Wine' /v Version /d nt351 /f >/dev/null 2>&1")
# services.exe disabled takes the administrator rights away, as for the checks.
add_unattended_run(setup_win_unattended_no_admin NoAdministratorGivesRefusal
  SETUP "wine reg add 'HKCU\\Software\\Wine' /v Version /d nt40 /f >/dev/null 2>&1"
  OVERRIDES services.exe=d)
add_unattended_run(setup_win_unattended_log "LogListsEveryStep:Unattended.LogTellsKeptAndScheduledFiles")
add_unattended_run(setup_win_unattended_missing_drive DirOnAMissingDriveCannotBeMade)
add_unattended_run(setup_win_unattended_noshortcuts NoShortcutsInLowerCase)
add_unattended_run(setup_win_unattended_protected InstallFolderIsProtectedBeforeTheFiles)
add_unattended_run(setup_win_unattended_rights InstallFolderGetsTheRightsOfProgramFiles)
add_unattended_run(setup_win_unattended_installed_version InstalledVersionDecides)
add_unattended_run(setup_win_unattended_reinstall ReinstallTakesTheInstalledFolder)
add_unattended_run(setup_win_unattended_second_setup SecondSetupBringsTheFirstToTheFront)
add_unattended_run(setup_win_unattended_uninstall QuietUninstallAfterVerySilentInstall
  THEN --gtest_filter=Unattended.AfterTheRestart)
# Installs for all users and for the current user alone; without rights
# as for the checks (services.exe disabled).
add_unattended_run(setup_win_scope_per_user PerUserInstallAndRemovalWithoutRights
  OVERRIDES services.exe=d THEN --gtest_filter=Unattended.AfterTheRestart)
add_unattended_run(setup_win_scope_switches_no_rights ScopeSwitchesWithoutRights
  OVERRIDES services.exe=d)
add_unattended_run(setup_win_scope_switches ScopeSwitchesOfAnAdministrator)
add_unattended_run(setup_win_scope_side_by_side BothScopesSideBySideAndEachRemovedAlone
  THEN --gtest_filter=Unattended.AfterTheRestart)

# The import tables of setup.exe and the uninstaller name only KnownDLLs.
add_test(NAME setup_win_imports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
          "-DPROGRAMS=$<TARGET_FILE:setup>;$<TARGET_FILE:zkuninstall>"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake)

# DLLs planted beside setup.exe and the uninstaller, Wine told to prefer
# them (the test sets the per-program overrides of what it starts): the
# programs map no more of them than a minimal program does.
add_library(win_planted_marker SHARED ${CMAKE_CURRENT_LIST_DIR}/win_planted_marker.cpp)
target_include_directories(win_planted_marker PRIVATE ${CMAKE_SOURCE_DIR}/setup)
target_compile_options(win_planted_marker PRIVATE ${PROJECT_WARNINGS})
set_target_properties(win_planted_marker PROPERTIES PREFIX "")
add_executable(win_minimal_box WIN32 ${CMAKE_CURRENT_LIST_DIR}/win_minimal_box.cpp)
target_include_directories(win_minimal_box PRIVATE ${CMAKE_SOURCE_DIR}/setup)
target_compile_options(win_minimal_box PRIVATE ${PROJECT_WARNINGS})
add_setup_wine_test(win_planting_test)
add_dependencies(win_planting_test setup zkuninstall win_planted_marker win_minimal_box)
add_wine_run(setup_win_planting win_planting_test
  COPIES $<TARGET_FILE:setup> $<TARGET_FILE:zkuninstall> $<TARGET_FILE:win_planted_marker>
         $<TARGET_FILE:win_minimal_box>)
