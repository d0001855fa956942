# One test program per folder of tests: every .cpp in DIR is compiled into NAME
# and linked with the libraries given after LIBS. A folder without sources adds nothing.
# ENVIRONMENT sets variables (NAME=VALUE) for every test of the program; SERIAL
# runs its tests alone (window tests that read the screen or move the pointer
# of the one virtual display).
function(tvk_add_test_dir NAME DIR)
  cmake_parse_arguments(ARG "SERIAL" "LABEL" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${NAME} ${srcs})
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  set(props LABELS ${ARG_LABEL})
  if(ARG_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 120)
endfunction()

# One benchmark program per folder of benchmarks.
function(tvk_add_bench_dir NAME DIR)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${NAME} ${srcs})
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()

# One libFuzzer program per .cpp in DIR, each run by CTest for TVK_FUZZ_SECONDS.
function(tvk_add_fuzz_dir DIR)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    set(name ${ARG_PREFIX}${stem})
    add_executable(${name} ${src})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    # Seeds checked in beside the target (DIR/corpus/<stem>/) start its corpus.
    if(IS_DIRECTORY ${DIR}/corpus/${stem})
      file(COPY ${DIR}/corpus/${stem}/ DESTINATION ${corpus})
    endif()
    add_test(NAME ${name}
      COMMAND ${name} -max_total_time=${TVK_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=20 ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  endforeach()
endfunction()
