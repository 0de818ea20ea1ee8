# Fuzz targets: every fuzz/<Name>Fuzz.cpp takes arbitrary bytes through LLVMFuzzerTestOneInput and
# has its seed corpus in fuzz/corpus/<Name>.
#
# ORVEX_FUZZ=ON (with clang, whose libFuzzer the set-up installs): every target of the build is
# instrumented for coverage, each fuzz target is a libFuzzer program, and CTest runs each for
# ORVEX_FUZZ_RUNS inputs from its corpus (or the number its "// fuzz-runs: N" line gives; label
# fuzz) and, in a build with the tests, once over its seeds alone (<name>Corpus, label core). New inputs and crashes go to the build folder, never into
# the repository. Both runs hold each input to a time limit and the whole run to a memory limit,
# ORVEX_FUZZ_TIMEOUT and ORVEX_FUZZ_RSS_LIMIT_MB or the tighter ones a target's lines
# "// fuzz-timeout: S" and "// fuzz-rss-limit-mb: N" give: an input past them is a finding. The
# test command's build is such a build; scripts/fuzz.sh makes one of its own for long sessions.
#
# Otherwise each target is linked with a small driver that feeds it every corpus file once, as an
# ordinary core test (so the sanitizer runs take it too), with any compiler.

option(ORVEX_FUZZ "Build the fuzz targets as libFuzzer programs (needs clang)" OFF)
set(ORVEX_FUZZ_RUNS 5000 CACHE STRING "Inputs each libFuzzer test runs")
set(ORVEX_FUZZ_TIMEOUT 120 CACHE STRING "Seconds one input of a libFuzzer test may take")
set(ORVEX_FUZZ_RSS_LIMIT_MB 2048 CACHE STRING "Resident memory (MB) a libFuzzer test may reach")
set(ORVEX_FUZZ_COVERAGE_FLAGS -fsanitize=fuzzer-no-link CACHE STRING "Coverage instrumentation for libFuzzer")

set(ORVEX_FUZZ_ACTIVE OFF)
if(ORVEX_FUZZ)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
    check_cxx_source_compiles(
        "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
        ORVEX_HAVE_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(ORVEX_HAVE_LIBFUZZER)
        set(ORVEX_FUZZ_ACTIVE ON)
    else()
        message(WARNING "ORVEX_FUZZ: ${CMAKE_CXX_COMPILER_ID} has no libFuzzer (use clang++); "
                        "the fuzz targets run over their corpus only")
    endif()
endif()

# Coverage for the fuzzer in what the targets reach: the core, the fuzz support and the targets
# themselves. The UI and the tests are left uninstrumented: no fuzz target runs them, and the
# counters would only slow their build and the suite.
function(orvex_fuzz_coverage target)
    if(ORVEX_FUZZ_ACTIVE)
        target_compile_options(${target} PRIVATE ${ORVEX_FUZZ_COVERAGE_FLAGS})
    endif()
endfunction()

# Into Out: the number a line "// fuzz-<Key>: N" of File gives, else Default.
function(orvex_fuzz_setting file key default out)
    file(STRINGS ${file} line REGEX "^// fuzz-${key}: [0-9]+$" LIMIT_COUNT 1)
    set(value ${default})
    if(line)
        string(REGEX REPLACE "^// fuzz-${key}: " "" value "${line}")
    endif()
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# Called once the core library exists, after enable_testing().
function(orvex_add_fuzz_targets)
    set(wanted ${ORVEX_FUZZ_ACTIVE})
    if(ORVEX_BUILD_TESTS AND (NOT ORVEX_TEST_LABELS OR "core" IN_LIST ORVEX_TEST_LABELS))
        set(wanted ON)
    endif()
    if(NOT wanted)
        return()
    endif()

    set(fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
    # Stand-ins for the manager and the logic that the module targets need (no test framework).
    add_library(orvex_fuzz_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/FakeModuleHost.cpp)
    target_link_libraries(orvex_fuzz_support PUBLIC orvex_core)
    target_include_directories(orvex_fuzz_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support ${fuzz_dir})
    orvex_set_warnings(orvex_fuzz_support)
    orvex_fuzz_coverage(orvex_fuzz_support)
    # The targets' precompiled header, compiled once in a holder with the targets' own flags.
    add_library(orvex_fuzz_pch OBJECT ${fuzz_dir}/FuzzPch.cpp)
    target_link_libraries(orvex_fuzz_pch PRIVATE orvex_fuzz_support)
    target_precompile_headers(orvex_fuzz_pch PRIVATE ${fuzz_dir}/FuzzPch.h)
    set_target_properties(orvex_fuzz_pch PROPERTIES AUTOMOC OFF)
    orvex_set_warnings(orvex_fuzz_pch)
    orvex_fuzz_coverage(orvex_fuzz_pch)
    if(NOT ORVEX_FUZZ_ACTIVE)
        # The corpus driver, compiled once for every target.
        add_library(orvex_fuzz_corpus_main OBJECT ${fuzz_dir}/FuzzCorpusMain.cpp)
        set_target_properties(orvex_fuzz_corpus_main PROPERTIES AUTOMOC OFF)
        orvex_set_warnings(orvex_fuzz_corpus_main)
    endif()

    file(GLOB targets CONFIGURE_DEPENDS ${fuzz_dir}/*Fuzz.cpp)
    foreach(file IN LISTS targets)
        get_filename_component(name ${file} NAME_WE)
        string(REGEX REPLACE "Fuzz$" "" corpus_name ${name})
        set(corpus ${fuzz_dir}/corpus/${corpus_name})
        if(NOT IS_DIRECTORY ${corpus})
            message(FATAL_ERROR "${file} has no seed corpus ${corpus}")
        endif()
        if(ORVEX_FUZZ_ACTIVE)
            add_executable(${name} ${file})
            target_link_options(${name} PRIVATE -fsanitize=fuzzer)
            set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${corpus_name})
            set(crashes ${CMAKE_CURRENT_BINARY_DIR}/fuzz-crashes)
            file(MAKE_DIRECTORY ${work} ${crashes})
            # New inputs go to the first folder; the seeds are only read.
            # A target whose every input drives the whole device side runs fewer inputs: a line
            # "// fuzz-runs: N" in its file says how many keep its short run to a few seconds.
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
            orvex_fuzz_setting(${file} runs ${ORVEX_FUZZ_RUNS} runs)
            orvex_fuzz_setting(${file} timeout ${ORVEX_FUZZ_TIMEOUT} timeout)
            orvex_fuzz_setting(${file} rss-limit-mb ${ORVEX_FUZZ_RSS_LIMIT_MB} rss_limit)
            set(limits -timeout=${timeout} -rss_limit_mb=${rss_limit})
            add_test(NAME ${name} COMMAND ${name} -runs=${runs} -seed=1 -print_final_stats=1 ${limits}
                     -artifact_prefix=${crashes}/ ${work} ${corpus})
            set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600 ENVIRONMENT "${ORVEX_TEST_ENVIRONMENT}")
            if(ORVEX_BUILD_TESTS)
                # The seeds alone, each once, as a core test: no new inputs.
                add_test(NAME ${name}Corpus COMMAND ${name} -runs=0 ${limits} -artifact_prefix=${crashes}/
                         ${corpus})
                set_tests_properties(${name}Corpus PROPERTIES LABELS core TIMEOUT 300
                                     ENVIRONMENT "${ORVEX_TEST_ENVIRONMENT}")
            endif()
        else()
            set(name ${name}Corpus)
            add_executable(${name} ${file} $<TARGET_OBJECTS:orvex_fuzz_corpus_main>)
            add_test(NAME ${name} COMMAND ${name} ${corpus})
            set_tests_properties(${name} PROPERTIES LABELS core TIMEOUT 300 ENVIRONMENT "${ORVEX_TEST_ENVIRONMENT}")
        endif()
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
        target_link_libraries(${name} PRIVATE orvex_fuzz_support)
        target_precompile_headers(${name} REUSE_FROM orvex_fuzz_pch)
        orvex_set_warnings(${name})
        orvex_fuzz_coverage(${name})
    endforeach()
endfunction()
