# Links with lld where the compiler can drive it: several times quicker than the default linker
# on the many test programs. ORVEX_USE_LLD=OFF keeps the compiler's default.
option(ORVEX_USE_LLD "Link with lld when it is installed" ON)
if(ORVEX_USE_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld ORVEX_HAVE_LLD)
    if(ORVEX_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
