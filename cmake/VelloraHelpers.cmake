# vellora_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...])
# One GoogleTest program per subsystem; each test runs with its own isolated settings and CDDB folders.
function(vellora_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  find_package(GTest REQUIRED)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(sandbox ${CMAKE_BINARY_DIR}/test-sandbox/${T_NAME})
  # Metadata lookups (a rip makes one) meet a closed loopback port unless a test points them at its server.
  set(no_network "VELLORA_MUSICBRAINZ_URL=http://127.0.0.1:9;VELLORA_COVERART_URL=http://127.0.0.1:9;VELLORA_CDDB_URL=http://127.0.0.1:9")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    ENVIRONMENT "VELLORA_ACCURATERIP_URL=off;XDG_CONFIG_HOME=${sandbox}/config;XDG_DATA_HOME=${sandbox}/data;VELLORA_CDDB_DIR=${sandbox}/cddb;VELLORA_AUDIO=null;VELLORA_TEST_BIN=${CMAKE_BINARY_DIR}/bin;VELLORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};${no_network};${T_ENV}")
endfunction()
