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

set(TAVRO_PCH_HEADERS
  <windows.h> <cstdint> <cstring> <string> <vector> <memory> <algorithm>)
# Without precompiled headers the same headers are included ahead of every
# C++ source, so both builds see the same declarations.
set(TAVRO_FORCED_INCLUDES)
foreach(h windows.h cstdint cstring string vector memory algorithm)
  list(APPEND TAVRO_FORCED_INCLUDES "$<$<COMPILE_LANGUAGE:CXX>:-include${h}>")
endforeach()

# tavro_common_headers(target): precompiled, or included ahead of each source.
function(tavro_common_headers name)
  if(TAVRO_PCH)
    target_precompile_headers(${name} PRIVATE ${TAVRO_PCH_HEADERS})
  else()
    target_compile_options(${name} PRIVATE ${TAVRO_FORCED_INCLUDES})
  endif()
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
endfunction()

# tavro_test(name SOURCES ... [LIBS ...]): one test executable and two ctest
# entries: the tests in order, and ${name}_shuffled, shuffled with a fixed seed
# and run twice in one process, so that a test that depends on the ones before
# it or leaves state behind fails.
function(tavro_test name)
  if(NOT TAVRO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_LIBS} gmock gtest_main)
  tavro_common_headers(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  add_test(NAME ${name}_shuffled COMMAND ${name} --gtest_color=no --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=7)
  # The two runs share the program's files, registry keys and windows: never at once.
  set_tests_properties(${name} ${name}_shuffled PROPERTIES TIMEOUT 900 RESOURCE_LOCK ${name})
endfunction()

# tavro_bench(name SOURCES ... [LIBS ...]): a benchmark program, never run by ctest.
function(tavro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
