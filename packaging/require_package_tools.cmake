# Read by cpack before it packs: the tools a correct .deb needs.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool dpkg-shlibdeps file)
        find_program(found_${tool} ${tool})
        if(NOT found_${tool})
            message(FATAL_ERROR "cpack: ${tool} is missing, so the package's dependencies on "
                                "shared libraries cannot be found. Install dpkg-dev and file.")
        endif()
    endforeach()
    # dpkg-shlibdeps reads the libraries of the package's processor, which
    # for a cross build is not the build machine's.
    if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
    endif()
endif()
