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

# morvane_guest_sources(file...): adds translated functions, hooks and console stand-ins to the
# game library. Relative paths are taken from the calling folder.
function(morvane_guest_sources)
  foreach(f ${ARGN})
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY MORVANE_GUEST_SOURCES ${abs})
  endforeach()
endfunction()

# morvane_guest_link(lib...): host libraries the game library's hooks call.
function(morvane_guest_link)
  set_property(GLOBAL APPEND PROPERTY MORVANE_GUEST_LIBS ${ARGN})
endfunction()

# morvane_guest_folder(): every .cpp below the calling folder is guest code.
function(morvane_guest_folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  morvane_guest_sources(${sources})
endfunction()

# The guest image the game program was translated from.
set(MORVANE_CODE_BASE 0x82090000)
set(MORVANE_CODE_SIZE 0x54D7E8)
set(MORVANE_IMAGE_BASE 0x82000000)
set(MORVANE_IMAGE_SIZE 0xDA0000)

# morvane_guest_library(TARGET SOURCES ... [LIBS ...]): an OBJECT library of guest code with its
# generated declarations (skarvel_pch.h), default entries, function table and registration, in
# ${CMAKE_CURRENT_BINARY_DIR}/TARGET. Being one OBJECT library, a hook's strong sub_G always
# wins over the weak default entry whatever the link order.
function(morvane_guest_library target)
  cmake_parse_arguments(G "" "" "SOURCES;LIBS" ${ARGN})
  list(REMOVE_DUPLICATES G_SOURCES)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(source_list ${gen_dir}/guest_sources.txt)
  list(JOIN G_SOURCES "\n" source_lines)
  file(GENERATE OUTPUT ${source_list} CONTENT "${source_lines}\n")
  set(gen_outputs
    ${gen_dir}/skarvel_pch.h
    ${gen_dir}/skarvel_functions.cpp
    ${gen_dir}/skarvel_register.cpp
    ${gen_dir}/unwritten_functions.txt)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${gen_outputs}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_guest_functions.py
      --sources ${source_list} --out ${gen_dir}
      --code-base ${MORVANE_CODE_BASE} --code-size ${MORVANE_CODE_SIZE}
      --image-base ${MORVANE_IMAGE_BASE} --image-size ${MORVANE_IMAGE_SIZE}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_guest_functions.py ${G_SOURCES} ${source_list}
    COMMENT "Generating the guest function table of ${target}"
    VERBATIM)
  add_library(${target} OBJECT ${G_SOURCES} ${gen_dir}/skarvel_functions.cpp ${gen_dir}/skarvel_register.cpp)
  target_include_directories(${target} PUBLIC ${gen_dir} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC rexruntime ${G_LIBS})
endfunction()
