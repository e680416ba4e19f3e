# A Linux installation: the program, its desktop entry and AppStream
# metainfo under the program's id, the man page, and the Debian copyright and
# changelog; and the .deb made from them.
include(GNUInstallDirs)
install(TARGETS password-generator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(APP_ID org.example.PasswordGenerator)

# Debian keeps man pages and changelogs gzip-compressed, with no time stamp.
set(compressed)
foreach(file password-generator.1 changelog)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
    add_custom_command(OUTPUT ${output}
                       COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/${file} > ${output}
                       DEPENDS ${file} VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})

install(FILES ${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/password-generator.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/password-generator)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME password-generator)
set(CPACK_PACKAGE_CONTACT "Password Generator developers <maintainers@password-generator.invalid>")
# CPack indents the lines after the first itself, and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "random passwords to select and copy
One small window: each press of New Password adds a field holding a fresh
password of 10 characters, drawn without repetition from a pool of 72
letters, digits and punctuation characters with the operating system's
secure random source. The user selects a password with the mouse and copies
it with Ctrl+C.

The program writes no files, reads no settings and uses no network.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build is packed for the processor it runs on, not the build
# machine's (which dpkg would give).
if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
# Qt loads its platform plugins at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Built with Qt 6.4, the program uses Qt's private API (see
# window/platform/wayland/CMakeLists.txt), which holds for that exact Qt
# only: Debian's libqt6core6 provides qt6-base-abi at its version for such
# packages.
if(Qt6_VERSION VERSION_LESS 6.5)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-base-abi (= ${Qt6_VERSION})")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_STRIP_FILES ON)
# Without dpkg-shlibdeps CPack would leave the libraries out of Depends
# without a word; the check stops cpack instead.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/require_package_tools.cmake)
include(CPack)
