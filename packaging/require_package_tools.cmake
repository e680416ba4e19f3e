# Read by cpack before it packs: the tools a correct .deb needs.
if(CPACK_GENERATOR STREQUAL "DEB")
    foreach(tool dpkg-shlibdeps file)
        find_program(found_${tool} ${tool})
        if(NOT found_${tool})
            message(FATAL_ERROR "cpack: ${tool} is missing, so the package's dependencies on "
                                "shared libraries cannot be found. Install dpkg-dev and file.")
        endif()
    endforeach()
endif()
