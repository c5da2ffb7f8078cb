# vellora_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENV ...])
# One GoogleTest program per subsystem; each test runs with its own isolated settings and CDDB folders.
function(vellora_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  find_package(GTest REQUIRED)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(WIN32)
    # The two POSIX headers test_support.h includes, in the little the tests need of them.
    target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/win)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(WIN32)
    # Under Wine a program takes seconds; test_meta and test_verify, which name a time-out of their own, up to
    # about 50 s on a loaded machine. A program that hangs (Wine holds one at exit now and then) is ended
    # after a minute and run once more (scripts/windows/test.sh), not after five.
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 60)
    elseif(T_TIMEOUT GREATER 150)
      set(T_TIMEOUT 150)
    endif()
  elseif(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(sandbox ${CMAKE_BINARY_DIR}/test-sandbox/${T_NAME})
  # Metadata lookups (a rip makes one) meet a closed loopback port unless a test points them at its server.
  set(no_network "VELLORA_MUSICBRAINZ_URL=http://127.0.0.1:9;VELLORA_COVERART_URL=http://127.0.0.1:9;VELLORA_CDDB_URL=http://127.0.0.1:9")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    ENVIRONMENT "VELLORA_ACCURATERIP_URL=off;VELLORA_CTDB_URL=off;XDG_CONFIG_HOME=${sandbox}/config;XDG_DATA_HOME=${sandbox}/data;VELLORA_CDDB_DIR=${sandbox}/cddb;VELLORA_AUDIO=null;VELLORA_TEST_BIN=${CMAKE_BINARY_DIR}/bin;VELLORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};${no_network};${T_ENV}")
  if(WIN32)
    # Wine's crash handler ends a crashed program with status 0: a test program passes only when GoogleTest
    # says so at its end.
    set_tests_properties(${T_NAME} PROPERTIES PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
      FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]|Unhandled exception")
  endif()
endfunction()

# Platform variants of a source list: in the Windows build a file X_win.cpp takes the place of X.cpp (and is
# added when the list names only X.cpp); elsewhere every *_win.cpp is left out.
function(vellora_platform_sources var)
  set(result)
  foreach(file ${${var}})
    get_filename_component(file ${file} ABSOLUTE)
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(stem ${file} NAME_WLE)
    get_filename_component(ext ${file} LAST_EXT)
    if(stem MATCHES "_win$")
      if(WIN32)
        list(APPEND result ${file})
      endif()
    elseif(WIN32 AND EXISTS ${dir}/${stem}_win${ext})
      list(APPEND result ${dir}/${stem}_win${ext})
    else()
      list(APPEND result ${file})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# vellora_export_only(target [C name...] [CXX name...]): on ELF systems the linker keeps only these
# names (wildcards allowed; CXX names demangled) in the shared library's dynamic table. Hidden visibility
# already keeps our own code inside; this also drops the standard library's template copies, which its
# headers mark visible. Windows exports only what dllexport marks, so it needs no list.
function(vellora_export_only target)
  if(WIN32 OR APPLE)
    return()
  endif()
  cmake_parse_arguments(E "" "" "C;CXX" ${ARGN})
  set(text "{\n  global:\n")
  foreach(name ${E_C})
    string(APPEND text "    ${name};\n")
  endforeach()
  if(E_CXX)
    string(APPEND text "    extern \"C++\" {\n")
    foreach(name ${E_CXX})
      string(APPEND text "      ${name};\n")
    endforeach()
    string(APPEND text "    };\n")
  endif()
  string(APPEND text "  local: *;\n};\n")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(CONFIGURE OUTPUT ${script} CONTENT "${text}" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
