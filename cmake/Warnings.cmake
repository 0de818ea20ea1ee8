function(orvex_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ORVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# The tests' expected request tables copy pairs holding empty byte vectors out of initializer lists;
# GCC 12 at -O3 inlines the copy and reports its never-taken memmove as taking a null or
# out-of-bounds pointer. GCC 13 no longer does.
function(orvex_set_test_warnings target)
    orvex_set_warnings(${target})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-nonnull -Wno-array-bounds)
    endif()
endfunction()
