# Native tests of the portable ground floor of setup, and the fuzz target of
# the setup-information loader (clang trees only).
if(NOT WIN32)
  # The shipped stream, made from the package manifest as the package build does.
  set(SHIPPED_STREAM ${CMAKE_CURRENT_BINARY_DIR}/setupinf.dat)
  add_custom_command(OUTPUT ${SHIPPED_STREAM}
    COMMAND mkpackage build ${CMAKE_SOURCE_DIR}/package/kronvik.toml -o ${SHIPPED_STREAM}
    DEPENDS mkpackage ${CMAKE_SOURCE_DIR}/package/kronvik.toml
    VERBATIM)
  add_custom_target(setup_shipped_stream DEPENDS ${SHIPPED_STREAM})

  add_executable(setupcore_tests
    ${CMAKE_CURRENT_LIST_DIR}/archive_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/createdfolders_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cstring_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/folderpath_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installscope_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/macros_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setupinfo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setupinfo_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setupnames_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sha256_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uninstall_cmdline_test.cpp
  )
  add_dependencies(setupcore_tests setup_shipped_stream)
  target_compile_definitions(setupcore_tests PRIVATE SHIPPED_STREAM="${SHIPPED_STREAM}")
  target_link_libraries(setupcore_tests PRIVATE setupcore GTest::gtest_main)
  target_compile_options(setupcore_tests PRIVATE ${PROJECT_WARNINGS})
  add_test(NAME setupcore_tests COMMAND setupcore_tests)

  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_setupinfo ${CMAKE_CURRENT_LIST_DIR}/fuzz_setupinfo.cpp)
    add_dependencies(fuzz_setupinfo setup_shipped_stream)
    target_link_libraries(fuzz_setupinfo PRIVATE setupcore)
    target_compile_options(fuzz_setupinfo PRIVATE ${PROJECT_WARNINGS} -fsanitize=fuzzer)
    target_link_options(fuzz_setupinfo PRIVATE -fsanitize=fuzzer)
    # Seeds: the committed corpus and the shipped stream. New inputs go to a
    # scratch folder of the build tree, never into the sources.
    set(FUZZ_SEEDS ${CMAKE_CURRENT_BINARY_DIR}/fuzz_seeds)
    set(FUZZ_WORK ${CMAKE_CURRENT_BINARY_DIR}/fuzz_work)
    add_custom_command(TARGET fuzz_setupinfo POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${FUZZ_SEEDS}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_LIST_DIR}/corpus ${FUZZ_SEEDS}
      COMMAND ${CMAKE_COMMAND} -E copy ${SHIPPED_STREAM} ${FUZZ_SEEDS}/shipped.dat
      COMMAND ${CMAKE_COMMAND} -E make_directory ${FUZZ_WORK}
      VERBATIM)
    add_test(NAME fuzz_setupinfo
      COMMAND fuzz_setupinfo -max_total_time=30 -rss_limit_mb=1024 -print_final_stats=1 ${FUZZ_WORK} ${FUZZ_SEEDS})
  endif()
endif()
