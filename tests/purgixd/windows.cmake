# The Windows tree: the same tests of the DOS services as on the other hosts,
# and purgixd.exe end to end, all run under Wine.
set(PURGIXD_WINE_RUN ${CMAKE_SOURCE_DIR}/tests/e2e/wine-run)

add_executable(purgixd_dosio_tests dosio_test.cpp test_folder_win32.cpp)
target_compile_options(purgixd_dosio_tests PRIVATE ${PROJECT_WARNINGS})
target_link_libraries(purgixd_dosio_tests PRIVATE purgixdosio GTest::gtest_main)
add_test(NAME purgixd_dosio_tests COMMAND ${PURGIXD_WINE_RUN} $<TARGET_FILE:purgixd_dosio_tests>)

# purgixd.exe and the Win32 services on Wine drive letters, with the drives
# and links that purgixd-wine.sh makes.
set(PURGIXD_E2E ${CMAKE_SOURCE_DIR}/tests/e2e)
add_executable(purgixd_wine_tests ${PURGIXD_E2E}/purgixd-wine-cli-test.cpp ${PURGIXD_E2E}/purgixd-wine-dosio-test.cpp
  ${PURGIXD_E2E}/purgixd-wine-report-test.cpp ${PURGIXD_E2E}/purgixd-wine-support.cpp)
target_include_directories(purgixd_wine_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(purgixd_wine_tests PRIVATE ${PROJECT_WARNINGS})
target_link_libraries(purgixd_wine_tests PRIVATE purgixdosio GTest::gtest_main)
add_dependencies(purgixd_wine_tests purgixd)
# The cases on small tmpfs drives need root to mount them; they have an
# entry of their own, which reports them skipped without it.
set(PURGIXD_WINE_DISK_CASES "DiskWiping.*:Win32FullDisk.*")
add_test(NAME purgixd_wine_tests
  COMMAND ${PURGIXD_E2E}/purgixd-wine.sh $<TARGET_FILE:purgixd_wine_tests> $<TARGET_FILE:purgixd>
    --gtest_filter=-${PURGIXD_WINE_DISK_CASES})
add_test(NAME purgixd_wine_disk_tests
  COMMAND ${PURGIXD_E2E}/purgixd-wine.sh --disks $<TARGET_FILE:purgixd_wine_tests> $<TARGET_FILE:purgixd>
    --gtest_filter=${PURGIXD_WINE_DISK_CASES})
set_tests_properties(purgixd_wine_disk_tests PROPERTIES SKIP_RETURN_CODE 77)
