# The hardening Debian and Ubuntu build their packages with. Flags a packager
# passes, or a compiler's own defaults, keep their say: _FORTIFY_SOURCE is
# defined only where nothing defines it yet, since a second definition
# would replace the packager's level (and warn).
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_FLAGS} -O2")
check_cxx_source_compiles("
#ifdef _FORTIFY_SOURCE
#error a level is set already
#endif
int main() { return 0; }" FORTIFY_SOURCE_IS_OURS)
unset(CMAKE_REQUIRED_FLAGS)
if(FORTIFY_SOURCE_IS_OURS)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

add_compile_options(-fstack-protector-strong)
# Each exists only on some processors: control-flow protection is
# -fcf-protection on x86 and -mbranch-protection on AArch64.
foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
        add_compile_options(${flag})
    endif()
endforeach()
add_link_options(LINKER:-z,relro,-z,now)
