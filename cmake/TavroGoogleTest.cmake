# GoogleTest and GoogleMock from the distribution's sources, built with our toolchain.
set(TAVRO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${TAVRO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    target_compile_options(${t} PRIVATE -w)
  endif()
endforeach()
# The test programs' entry (cmake/testmain.cpp): GoogleTest's, and first the
# seed of a shuffled run, so that a failure's order can be run again; and the
# names the program under test exports (cmake/testprogramexports.h).
add_library(tavro_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/testmain.cpp ${CMAKE_CURRENT_LIST_DIR}/testcrashreport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testrunagain.cpp ${CMAKE_CURRENT_LIST_DIR}/testprogramexports.cpp)
target_link_libraries(tavro_test_main PUBLIC tavro_options gtest)
if(TAVRO_PRECOMPILED_HEADERS)
  tavro_pch_owner(tavro_test_pch LIBS gmock gtest HEADERS ${TAVRO_COMMON_HEADERS} ${TAVRO_TEST_HEADERS})
  target_compile_options(tavro_test_pch PRIVATE ${TAVRO_TEST_OPTIMIZATION})
endif()

# Each test program runs on a desktop of its own (cmake/owndesktop.cpp), so the
# windows of programs running in parallel never take each other's focus.
add_executable(tavro_owndesktop ${CMAKE_CURRENT_LIST_DIR}/owndesktop.cpp)
target_link_options(tavro_owndesktop PRIVATE -municode -static)
