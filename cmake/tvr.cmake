# Helpers that keep the per-folder build rules in one place.

# tvr_library(NAME DIR [DEPS...]): a static library of every .cpp in DIR but
# main.cpp (a program folder keeps its entry point there). A folder without
# sources yet gives an INTERFACE library so that the dependency graph stays
# the same while the folder fills.
function(tvr_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/lib ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/lib ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tvr_program(NAME DIR LIB): the executable NAME from DIR/main.cpp linked with
# LIB, once the folder has its entry point. Programs land in the build root.
function(tvr_program name dir lib)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
    target_link_libraries(${name} PRIVATE ${lib})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()

# tvr_tests(FOLDER LIB): one GoogleTest executable per tests/FOLDER/test_*.cpp.
# FOLDER may be nested (gui/kit); the executable's name uses '_' for '/'.
function(tvr_tests folder lib)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/test_*.cpp)
  string(REPLACE "/" "_" prefix ${folder})
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${lib} tvr_testsupport GTest::gtest_main GTest::gmock)
    target_compile_definitions(${exe} PRIVATE
      TVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TVR_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# tvr_benchmarks(): one Google Benchmark executable per bench/bench_*.cpp.
function(tvr_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/bench_*.cpp)
  foreach(src ${benches})
    get_filename_component(base ${src} NAME_WE)
    add_executable(${base} ${src})
    target_link_libraries(${base} PRIVATE tvr_testsupport benchmark::benchmark)
    target_compile_definitions(${base} PRIVATE
      TVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TVR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()
