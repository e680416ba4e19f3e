# A Windows installation, all in one folder: the program, exactly the Qt
# DLLs and plugins it loads, the MinGW runtime, all stripped, and a
# licences folder beside them; and the installer and portable .zip made
# from it.
set(destination bin)
install(TARGETS password-generator RUNTIME DESTINATION ${destination})

foreach(module Core Gui Widgets)
    get_target_property(dll Qt6::${module} IMPORTED_LOCATION_RELEASE)
    install(FILES ${dll} DESTINATION ${destination})
endforeach()
# Qt looks for plugins beside the program.
get_target_property(platform Qt6::QWindowsIntegrationPlugin IMPORTED_LOCATION_RELEASE)
install(FILES ${platform} DESTINATION ${destination}/platforms)
# One plugin holds the Windows 11 style and the windowsvista style, which
# Qt takes on Windows 10.
get_target_property(style Qt6::QModernWindowsStylePlugin IMPORTED_LOCATION_RELEASE)
install(FILES ${style} DESTINATION ${destination}/styles)

# The compiler's runtime DLLs come with their symbols; the installation
# holds stripped copies.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(stripped ${CMAKE_CURRENT_BINARY_DIR}/runtime/${runtime})
    add_custom_command(OUTPUT ${stripped}
                       COMMAND ${CMAKE_COMMAND} -E make_directory runtime
                       COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${source}
                       DEPENDS ${source} VERBATIM)
    list(APPEND stripped_runtime ${stripped})
endforeach()
add_custom_target(stripped_runtime ALL DEPENDS ${stripped_runtime})
# The tests under Wine find the runtime there too.
set(WINDOWS_RUNTIME_DIR ${CMAKE_CURRENT_BINARY_DIR}/runtime PARENT_SCOPE)
install(FILES ${stripped_runtime} DESTINATION ${destination})

# Every licence the installation comes under, as Debian records them for
# the sources it was built from. Qt for Windows is built from the source of
# the host's Qt, whose development package has the same name on every Debian
# release.
execute_process(COMMAND dpkg-query -W -f=\${source:Version} qt6-base-dev
                OUTPUT_VARIABLE QT_DEBIAN_VERSION COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS /etc/os-release QT_DEBIAN_RELEASE REGEX "^PRETTY_NAME=")
string(REGEX REPLACE "^PRETTY_NAME=\"?([^\"]*)\"?$" "\\1" QT_DEBIAN_RELEASE "${QT_DEBIAN_RELEASE}")
# tools/qt-windows records which source file it was built from, and its hash.
get_filename_component(qt_prefix ${Qt6_DIR}/../../.. ABSOLUTE)
file(READ ${qt_prefix}/qt6-base-source.txt qt_source)
string(REGEX MATCH "^([^ ]+) ([0-9a-f]+)" qt_source "${qt_source}")
set(QT_DSC ${CMAKE_MATCH_1})
set(QT_DSC_SHA256 ${CMAKE_MATCH_2})
# And the packages that built Qt and the program, one per line.
file(READ ${qt_prefix}/toolchain.txt QT_TOOLCHAIN)
string(REGEX REPLACE "([^\n]+)\n?" "  \\1\n" QT_TOOLCHAIN "${QT_TOOLCHAIN}")
configure_file(Qt-source.txt.in Qt-source.txt @ONLY)
set(licences ${destination}/licences)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${licences} RENAME PasswordGenerator-MIT.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Qt-source.txt DESTINATION ${licences})
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION ${licences} RENAME Qt-LGPL-3.0.txt)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION ${licences} RENAME GPL-3.0.txt)
install(FILES /usr/share/doc/qt6-base-dev/copyright DESTINATION ${licences}
        RENAME Qt-and-bundled-libraries-copyright.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
        DESTINATION ${licences} RENAME libstdc++-libgcc-copyright.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION ${licences}
        RENAME winpthreads-copyright.txt)

set(CPACK_GENERATOR NSIS ZIP)
# The values below reach NSIS as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME PasswordGenerator)
set(CPACK_PACKAGE_VENDOR ${VENDOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Makes random passwords to select and copy")
set(CPACK_PACKAGE_FILE_NAME PasswordGenerator-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Password Generator")
set(CPACK_PACKAGE_EXECUTABLES password-generator "Password Generator")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_PACKAGE_NAME "Password Generator")
set(CPACK_NSIS_DISPLAY_NAME "Password Generator")
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\password-generator.exe)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# Signed when there is a certificate (packaging/sign): the programs and DLLs
# before they are packed, the uninstaller and the installer once NSIS has
# written them. makensis ignores a finalize command's status unless told
# what it must be.
set(sign ${CMAKE_CURRENT_SOURCE_DIR}/sign)
set(CPACK_SIGN_TOOL ${sign})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/sign_staged.cmake)
# A 64-bit installer, so that it runs where only 64-bit programs do; no file
# times stored, so that the same files make the same installer; and version
# information, for Explorer and the SmartScreen prompt.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  !include \"${CMAKE_CURRENT_SOURCE_DIR}/windows_version.nsh\"
  SetDateSave off
  VIProductVersion ${VERSION_QUAD}
  VIFileVersion ${VERSION_QUAD}
  VIAddVersionKey ProductName \"Password Generator\"
  VIAddVersionKey FileDescription \"Password Generator\"
  VIAddVersionKey CompanyName \"${VENDOR}\"
  VIAddVersionKey LegalCopyright \"${COPYRIGHT}\"
  VIAddVersionKey ProductVersion ${PROJECT_VERSION}
  VIAddVersionKey FileVersion ${PROJECT_VERSION}
  !uninstfinalize '\"${sign}\" \"%1\"' = 0
  !finalize '\"${sign}\" \"%1\"' = 0")
# A newer version replaces an older one in place: the old one is uninstalled
# first, so no file it alone shipped stays behind. Uninstalling removes the
# vendor's key too, which only this program uses.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(NOT VENDOR)
    # "Software\" alone would be every vendor's key.
    message(FATAL_ERROR "VENDOR is empty: the uninstaller would delete HKLM\\Software")
endif()
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "DeleteRegKey SHCTX \"Software\\${VENDOR}\"")
# The uninstaller removes the shortcuts from the default Start-menu folder
# and from the one chosen at install (kept with the installed programs'
# entry); the program's own shortcut is removed from the second only when
# named here.
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete \"$SMPROGRAMS\\$MUI_TEMP\\Password Generator.lnk\"")
# The installer checks the Windows version first of all, before it looks
# for an older installation to remove: CMake's own NSIS template, with that
# call added at the top of .onInit.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in template)
string(REPLACE "Function .onInit\n" "Function .onInit\n  Call RefuseOlderWindows\n" checked "${template}")
if(checked STREQUAL template)
    message(FATAL_ERROR "CMake's NSIS template has no .onInit for the Windows version check")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/nsis/NSIS.template.in "${checked}")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_BINARY_DIR}/nsis)
include(CPack)
