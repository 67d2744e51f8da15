# Small helpers shared by every area.

# morvane_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS x] [WORKING_DIRECTORY d])
# One GoogleTest executable; each TEST becomes its own CTest case.
function(morvane_add_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT MORVANE_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
    PROPERTIES LABELS "${T_LABELS}")
endfunction()

# morvane_add_fuzzer(NAME SOURCES f.cpp LIBS lib [CORPUS dir])
# A libFuzzer target, built only with MORVANE_FUZZ=ON (clang), run for a bounded time under CTest.
function(morvane_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT MORVANE_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(fuzzers ${name})
  set(corpus_args)
  if(F_CORPUS)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    set(corpus_args ${work} ${F_CORPUS})
    file(MAKE_DIRECTORY ${work})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${MORVANE_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 ${corpus_args})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()

# morvane_program(TARGET): a deliverable program, placed in build/bin.
function(morvane_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# morvane_folder_enabled(DIR OUT): whether DIR (a path such as port/fonts or tests/port/fonts/x,
# relative to its top folder) belongs to an area that MORVANE_ONLY_AREAS lets through.
function(morvane_folder_enabled dir out)
  if(NOT MORVANE_ONLY_AREAS)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(area ${MORVANE_ONLY_AREAS} support)
    string(FIND "${dir}/" "${area}/" pos)
    if(pos EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
