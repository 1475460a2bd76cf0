# Shared settings and helpers for every Tavro target.

add_library(tavro_options INTERFACE)
target_compile_definitions(tavro_options INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)
target_compile_options(tavro_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -fopenmp>
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
target_link_options(tavro_options INTERFACE
  -static -static-libgcc -static-libstdc++ -fopenmp)
target_include_directories(tavro_options INTERFACE ${PROJECT_SOURCE_DIR})

# The headers nearly every source includes, ahead of each C++ source: precompiled
# once (tavro_pch) and reused by every target, or included as text. A target
# whose flags GCC finds incompatible with the precompiled header's gets the
# warning "not used because" (-Winvalid-pch) and compiles the headers as text.
# ole2.h is here for its cost: the COM headers (objidl.h above all) are half a
# second of parsing in each of the many sources that reach them through the
# project's and the kernel's headers.
set(TAVRO_COMMON_HEADERS windows.h ole2.h cstdint cstring cwchar cstdlib cstdio cmath string vector memory
    algorithm atomic functional)
# The test programs' sources see GoogleTest and GoogleMock as well (tavro_test_pch).
set(TAVRO_TEST_HEADERS gtest/gtest.h gmock/gmock.h random)

# tavro_forced_includes(var header...): -include options for the C++ sources.
function(tavro_forced_includes var)
  set(options)
  foreach(h ${ARGN})
    list(APPEND options "$<$<COMPILE_LANGUAGE:CXX>:-include${h}>")
  endforeach()
  set(${var} ${options} PARENT_SCOPE)
endfunction()

# tavro_pch_owner(name LIBS ... HEADERS ...): a target that only builds the
# precompiled header which the targets with the same flags reuse.
function(tavro_pch_owner name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_LIBS})
  set(headers)
  foreach(h ${ARG_HEADERS})
    list(APPEND headers <${h}>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

if(TAVRO_PRECOMPILED_HEADERS)
  tavro_pch_owner(tavro_pch HEADERS ${TAVRO_COMMON_HEADERS})
endif()

# tavro_common_headers(target): the common headers, precompiled or as text.
function(tavro_common_headers name)
  if(TAVRO_PRECOMPILED_HEADERS)
    target_precompile_headers(${name} REUSE_FROM tavro_pch)
  else()
    tavro_forced_includes(options ${TAVRO_COMMON_HEADERS})
    target_compile_options(${name} PRIVATE ${options})
  endif()
endfunction()

# Test sources compile at -O1: most of their compile time goes to optimizing
# GoogleTest's expansions, and what they test, the libraries, keeps the
# build's own optimization. The test programs' precompiled header is made
# with the same flag, so that the compiler takes it.
set(TAVRO_TEST_OPTIMIZATION $<$<COMPILE_LANGUAGE:CXX>:-O1>)

# tavro_test_headers(target): the common headers and GoogleTest's.
function(tavro_test_headers name)
  target_compile_options(${name} PRIVATE ${TAVRO_TEST_OPTIMIZATION})
  if(TAVRO_PRECOMPILED_HEADERS)
    target_precompile_headers(${name} REUSE_FROM tavro_test_pch)
  else()
    tavro_forced_includes(options ${TAVRO_COMMON_HEADERS} ${TAVRO_TEST_HEADERS})
    target_compile_options(${name} PRIVATE ${options})
  endif()
endfunction()

# Unity builds: the C++ sources of a library or a test program compile
# TAVRO_UNITY_BATCH at a time, each batch one compile unit that includes them,
# so that the headers they share are parsed and their templates instantiated
# once a batch instead of once a source. A source whose file-local names
# (anonymous namespace, static) clash with those of another source of its
# target compiles on its own: it is listed in cmake/TavroUnitySkip.cmake.
# -DTAVRO_UNITY_BUILD=OFF compiles file by file again (the quicker choice for
# editing one source over and over: a change recompiles its whole batch).
# The batches are written here rather than by CMake's UNITY_BUILD, whose
# batches include each source by its absolute path: these include it by its
# path in the tree (the tree's folder is on every target's include path), so
# that a checkout in another folder compiles the same text and the compiler
# cache serves it.
option(TAVRO_UNITY_BUILD "Compile the sources of each library and test program in batches (unity build)" ON)
# Sources in one batch. The sources kept out of the batches are those that
# clash at this size: another size makes other neighbours and other clashes.
set(TAVRO_UNITY_BATCH 16)
include(TavroUnitySkip)

# tavro_unity_build(target): the target's sources go into unity batches, if
# chosen, when tavro_unity_batches runs.
function(tavro_unity_build name)
  if(TAVRO_UNITY_BUILD)
    set_property(GLOBAL APPEND PROPERTY TAVRO_UNITY_TARGETS ${name})
  endif()
endfunction()

# tavro_unity_unit(units_var target_binary_dir target text): the target's next
# batch with that text; its file is written only when the text changes, so
# that configuring again recompiles nothing. Appends the file to units_var.
function(tavro_unity_unit units_var bindir target text)
  set(units ${${units_var}})
  list(LENGTH units index)
  set(unit ${bindir}/unity/${target}_${index}.cpp)
  set(old)
  if(EXISTS ${unit})
    file(READ ${unit} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${unit} "${text}")
  endif()
  list(APPEND units ${unit})
  set(${units_var} ${units} PARENT_SCOPE)
endfunction()

# tavro_unity_batchable(var target path): whether the target's source at the
# absolute path goes into a batch: a C++ source in the tree, not generated,
# without options of its own and not in TAVRO_UNITY_SKIP.
function(tavro_unity_batchable var target path)
  set(${var} OFF PARENT_SCOPE)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
  if(NOT path MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./" OR relative IN_LIST TAVRO_UNITY_SKIP)
    return()
  endif()
  foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED)
    get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${var} ON PARENT_SCOPE)
endfunction()

# tavro_unity_batches(): replaces the C++ sources of each unity target by its
# batches, TAVRO_UNITY_BATCH sources each in the order the target lists them
# (tavro_unity_batchable says which go in). Called at the end of the top
# folder's list, once every target has all its sources.
function(tavro_unity_batches)
  get_property(targets GLOBAL PROPERTY TAVRO_UNITY_TARGETS)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(bindir ${target} BINARY_DIR)
    set(kept)
    set(units)
    set(text)
    set(count 0)
    foreach(source ${sources})
      set(batchable OFF)
      if(NOT source MATCHES "^\\$<")
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        tavro_unity_batchable(batchable ${target} ${path})
      endif()
      if(NOT batchable)
        list(APPEND kept ${source})
        continue()
      endif()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      if(count EQUAL TAVRO_UNITY_BATCH)
        tavro_unity_unit(units ${bindir} ${target} "${text}")
        set(text)
        set(count 0)
      endif()
    endforeach()
    if(count GREATER 0)
      tavro_unity_unit(units ${bindir} ${target} "${text}")
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
  endforeach()
endfunction()

# tavro_library(name SOURCES ... [PUBLIC_LIBS ...] [LIBS ...])
# PUBLIC_LIBS: libraries whose headers this library's public headers include;
# whoever links this library gets them too. LIBS: libraries only its sources
# use (still on the link line of a program, these being static libraries).
function(tavro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC tavro_options ${ARG_PUBLIC_LIBS})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  tavro_common_headers(${name})
  tavro_unity_build(${name})
endfunction()

# Test programs that put data on the clipboard and read it back.
set(TAVRO_CLIPBOARD_TESTS "^(framework|shell|ui|timeline[a-z]*|effectsui|previewwindow|videooutput|mediapool|motion[a-z]*)_tests$")

# The seed every test program is shuffled with, taken from the commit: the same
# tree runs its tests in the same order again, and each commit tries another
# order. A number from 1 to 99999; configuring with -DTAVRO_TEST_SEED=N sets it
# (until that cache entry is removed). The build folder is configured again
# when HEAD moves, so the seed follows the commit. scripts/test prints it.
if(NOT TAVRO_TEST_SEED)
  execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE tavro_head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tavro_git)
  set(TAVRO_TEST_SEED 1)
  if(tavro_git EQUAL 0 AND tavro_head MATCHES "^[0-9a-f]+$")
    string(SUBSTRING "${tavro_head}" 0 7 tavro_head7)
    math(EXPR TAVRO_TEST_SEED "0x${tavro_head7} % 99999 + 1")
    foreach(ref HEAD logs/HEAD)
      execute_process(COMMAND git rev-parse --git-path ${ref} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE tavro_ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      get_filename_component(tavro_ref "${tavro_ref}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
      if(EXISTS "${tavro_ref}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tavro_ref}")
      endif()
    endforeach()
  endif()
endif()
file(WRITE ${CMAKE_BINARY_DIR}/tavro_test_seed.txt "${TAVRO_TEST_SEED}\n")

# tavro_test_arguments(var [REPEAT]): the arguments of a test program's ctest
# entry: shuffled with the commit's seed, and with REPEAT run twice in the same
# process (the second pass in another order), for programs whose tests own
# process-wide state (window classes, hooks, service slots, globals), so that
# every such test also runs in a process where it ran before.
function(tavro_test_arguments var)
  cmake_parse_arguments(ARG "REPEAT" "" "" ${ARGN})
  set(arguments --gtest_color=no --gtest_shuffle --gtest_random_seed=${TAVRO_TEST_SEED})
  if(ARG_REPEAT)
    list(APPEND arguments --gtest_repeat=2)
  endif()
  set(${var} ${arguments} PARENT_SCOPE)
endfunction()

# Test programs that put data on the clipboard and read it back.
set(TAVRO_CLIPBOARD_TESTS "^(framework|shell|ui|timeline[a-z]*|effectsui|previewwindow|videooutput|mediapool|motion[a-z]*)_tests$")

# tavro_test(name SOURCES ... [LIBS ...] [REPEAT] [PARTS filter...] [ONCE filter...]): one test
# executable and its ctest entry of the same name, shuffled
# (tavro_test_arguments), so that a test that depends on the ones before it
# fails under some commit's order; with REPEAT the tests run twice in the
# process, so a test that leaves process-wide state behind, or finds it already
# made, fails. With PARTS the tests form one entry per filter (name_1, name_2,
# ...) and a last one with every test the filters leave, so that each runs
# once however many are added; the entries' names are in ${name}_ENTRIES. A
# part named in ONCE as well runs its tests once even with REPEAT: tests that
# own nothing of the process (each opens, reads and closes its own objects).
# It prints only the tests that fail, so a failure's lines are never cut from
# ctest's output.
function(tavro_test name)
  if(NOT TAVRO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "REPEAT" "" "SOURCES;LIBS;PARTS;ONCE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_LIBS} gmock tavro_test_main)
  tavro_test_headers(${name})
  tavro_unity_build(${name})
  if(ARG_REPEAT)
    tavro_test_arguments(arguments REPEAT)
  else()
    tavro_test_arguments(arguments)
  endif()
  tavro_test_arguments(once_arguments)
  set(entries)
  set(filters)
  if(ARG_PARTS)
    set(taken)
    set(part 0)
    foreach(filter ${ARG_PARTS})
      math(EXPR part "${part} + 1")
      list(APPEND entries ${name}_${part})
      list(APPEND filters ${filter})
      string(APPEND taken "${taken_separator}${filter}")
      set(taken_separator ":")
    endforeach()
    math(EXPR part "${part} + 1")
    list(APPEND entries ${name}_${part})
    list(APPEND filters "-${taken}")
  else()
    set(entries ${name})
  endif()
  foreach(entry filter IN ZIP_LISTS entries filters)
    set(only)
    if(filter)
      set(only --gtest_filter=${filter})
    endif()
    set(entry_arguments ${arguments})
    if(filter AND filter IN_LIST ARG_ONCE)
      set(entry_arguments ${once_arguments})
    endif()
    add_test(NAME ${entry} COMMAND tavro_owndesktop $<TARGET_FILE:${name}> ${entry_arguments} --gtest_brief=1 ${only})
    # The program's files, registry keys and windows are its own; programs
    # whose windows copy and paste share the prefix's one clipboard.
    set(locks ${entry})
    if(name MATCHES "${TAVRO_CLIPBOARD_TESTS}")
      list(APPEND locks clipboard)
    endif()
    set_tests_properties(${entry} PROPERTIES TIMEOUT 900 RESOURCE_LOCK "${locks}")
  endforeach()
  set(${name}_ENTRIES ${entries} PARENT_SCOPE)
endfunction()

# tavro_test_prefix(name TESTS entry...): the ctest entries run in a Wine
# prefix of their own, a copy of the build's made before the first of them
# (scripts/test-prefix; its server is stopped after the last). The program is
# one instance per prefix (its marker and its server's named objects) and
# keeps its settings key, settings files and work folders in the prefix, and
# the prefix has one clipboard: entries that start the program, or use what it
# keeps, run beside those of other prefixes, and wait only for the entries of
# their own (the lock of the prefix's name). With CLASSIC the copy has the
# visual style switched off (the system's classic controls).
function(tavro_test_prefix name)
  if(NOT TAVRO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "CLASSIC" "" "TESTS" ${ARGN})
  set(prefix ${CMAKE_BINARY_DIR}/wineprefixes/${name})
  set(script ${PROJECT_SOURCE_DIR}/scripts/test-prefix)
  set(copy copy)
  if(ARG_CLASSIC)
    set(copy copy-classic)
  endif()
  add_test(NAME wineprefix_${name} COMMAND bash ${script} ${copy} ${CMAKE_BINARY_DIR} ${prefix})
  add_test(NAME wineprefix_${name}_stop COMMAND bash ${script} stop ${CMAKE_BINARY_DIR} ${prefix})
  set_tests_properties(wineprefix_${name} PROPERTIES FIXTURES_SETUP wineprefix_${name} TIMEOUT 600)
  set_tests_properties(wineprefix_${name}_stop PROPERTIES FIXTURES_CLEANUP wineprefix_${name} TIMEOUT 120)
  foreach(test ${ARG_TESTS})
    get_property(locks TEST ${test} PROPERTY RESOURCE_LOCK)
    list(REMOVE_ITEM locks clipboard)
    list(APPEND locks wineprefix_${name})
    set_property(TEST ${test} PROPERTY RESOURCE_LOCK ${locks})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TAVRO_WINEPREFIX=${prefix}")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wineprefix_${name})
  endforeach()
endfunction()

# tavro_bench(name SOURCES ... [LIBS ...]): a benchmark program, never run by ctest.
function(tavro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_LIBS})
  tavro_common_headers(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# tavro_long_tests(name SOURCES ... [LIBS ...]): the long form of test sources
# whose seed tables a test run shortens: the same sources built with
# TAVRO_LONG_SEED_TABLES into a program under bench/. Its ctest entry (made
# beside it, with CONFIGURATIONS Long) runs only on request: ctest -C Long -R _long
function(tavro_long_tests name)
  if(NOT TAVRO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  # The test programs' own entry: the seed note and the report of a fault nothing catches.
  list(TRANSFORM ARG_LIBS REPLACE "^gtest_main$" "tavro_test_main")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_LIBS} gmock)
  target_compile_definitions(${name} PRIVATE TAVRO_LONG_SEED_TABLES)
  tavro_test_headers(${name})
  tavro_unity_build(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
