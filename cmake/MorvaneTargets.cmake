# Small helpers shared by every area.

# morvane_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS x] [WORKING_DIRECTORY d]
#                  [RESOURCE_LOCK r])
# One GoogleTest executable; each TEST becomes its own CTest case. Cases that hold the same
# RESOURCE_LOCK (fixed ports, say) never run at the same time under ctest -j.
# A test that links a guest library made with PRECOMPILE gets its skarvel_pch.h and GoogleTest as
# a precompiled header, shared by the tests that link the same libraries.
function(morvane_add_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT MORVANE_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  morvane_test_precompiled_header(${name} ${T_LIBS})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(properties)
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
    PROPERTIES ${properties})
endfunction()

# The precompiled header of a test executable that links a PRECOMPILE guest library: its
# skarvel_pch.h and GoogleTest, built once for all tests that link the same libraries by a small
# object library that they reuse it from. The guest library's own header cannot serve: it is built
# for a library (-fPIC), a test for an executable (-fPIE), and GCC refuses a header built with the
# other setting; nor can a test executable hold it, since the others would wait for its link.
function(morvane_test_precompiled_header name)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      get_target_property(pch ${lib} MORVANE_GUEST_PCH)
      if(pch)
        string(MD5 key "${ARGN}")
        string(SUBSTRING ${key} 0 8 key)
        set(holder ${lib}_test_pch_${key})
        if(NOT TARGET ${holder})
          set(holder_source ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
          file(GENERATE OUTPUT ${holder_source}
            CONTENT "// Holds the precompiled header of the tests that link ${ARGN}.\n")
          add_library(${holder} OBJECT ${holder_source})
          target_link_libraries(${holder} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock Threads::Threads)
          target_include_directories(${holder} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
          target_precompile_headers(${holder} PRIVATE ${pch} <gtest/gtest.h>)
          # Compiled as the executables that reuse it are.
          set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
          if(CMAKE_POSITION_INDEPENDENT_CODE)
            target_compile_options(${holder} PRIVATE -fPIE)
          endif()
        endif()
        target_precompile_headers(${name} REUSE_FROM ${holder})
        return()
      endif()
    endif()
  endforeach()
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

# morvane_guest_hooks(): the calling folder's hooks/*.cpp (app/hooks/<theme>.cpp,
# port/<area>/hooks/<theme>.cpp) are hooks of the game library.
function(morvane_guest_hooks)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/hooks/*.cpp)
  morvane_guest_sources(${sources})
endfunction()

# The guest image the game program was translated from.
set(MORVANE_CODE_BASE 0x82090000)
set(MORVANE_CODE_SIZE 0x54D7E8)
set(MORVANE_IMAGE_BASE 0x82000000)
set(MORVANE_IMAGE_SIZE 0xDA0000)

# morvane_guest_library(TARGET SOURCES ... [FUNCTIONS list] [CHUNKS n] [PRECOMPILE] [LIBS ...]):
# an OBJECT library of guest code with what tools/gen_guest_functions.py makes for it in
# ${CMAKE_CURRENT_BINARY_DIR}/TARGET: declarations (skarvel_pch.h), default entries in CHUNKS
# translation units (default 1), function table and registration, and the lists
# unwritten_functions.txt and hooks.txt. Being one OBJECT library, a hook's strong sub_G always
# wins over the weak default entry, and a written body over the weak faulting one, whatever the
# link order.
# FUNCTIONS names the list of the library's guest functions: everything generated comes from it,
# so the header changes only when the list does, and a source that names a function missing from
# it fails the build. Without FUNCTIONS the functions the sources name form the list (small test
# libraries). PRECOMPILE makes skarvel_pch.h a precompiled header of the library and of the test
# executables that link it (see morvane_add_test).
function(morvane_guest_library target)
  cmake_parse_arguments(G "PRECOMPILE" "FUNCTIONS;CHUNKS" "SOURCES;LIBS" ${ARGN})
  list(REMOVE_DUPLICATES G_SOURCES)
  if(NOT G_CHUNKS)
    set(G_CHUNKS 1)
  endif()
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(source_list ${gen_dir}/guest_sources.txt)
  list(JOIN G_SOURCES "\n" source_lines)
  file(GENERATE OUTPUT ${source_list} CONTENT "${source_lines}\n")
  set(list_args)
  if(G_FUNCTIONS)
    get_filename_component(G_FUNCTIONS ${G_FUNCTIONS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(list_args --functions ${G_FUNCTIONS})
  endif()
  set(chunk_sources)
  math(EXPR last "${G_CHUNKS} - 1")
  foreach(k RANGE ${last})
    list(APPEND chunk_sources ${gen_dir}/skarvel_functions_${k}.cpp)
  endforeach()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${gen_dir}/skarvel_pch.h ${chunk_sources} ${gen_dir}/skarvel_register.cpp
      ${gen_dir}/unwritten_functions.txt ${gen_dir}/hooks.txt
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_guest_functions.py
      --sources ${source_list} --out ${gen_dir} ${list_args} --root ${PROJECT_SOURCE_DIR}
      --chunks ${G_CHUNKS}
      --code-base ${MORVANE_CODE_BASE} --code-size ${MORVANE_CODE_SIZE}
      --image-base ${MORVANE_IMAGE_BASE} --image-size ${MORVANE_IMAGE_SIZE}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_guest_functions.py ${G_SOURCES} ${source_list}
      ${G_FUNCTIONS}
    COMMENT "Generating the guest function table of ${target}"
    VERBATIM)
  add_library(${target} OBJECT ${G_SOURCES} ${chunk_sources} ${gen_dir}/skarvel_register.cpp)
  target_include_directories(${target} PUBLIC ${gen_dir} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC rexruntime ${G_LIBS})
  if(G_PRECOMPILE)
    target_precompile_headers(${target} PRIVATE ${gen_dir}/skarvel_pch.h)
    set_target_properties(${target} PROPERTIES MORVANE_GUEST_PCH ${gen_dir}/skarvel_pch.h)
  endif()
endfunction()
