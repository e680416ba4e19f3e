# The Windows programs, run under Wine (the crosscompiling emulator): the
# generator test on its own, the window tests and the real program in an X
# session of their own, on Qt's windows platform.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
set(winepath "Z:${qt_bin}\\;Z:${WINDOWS_RUNTIME_DIR}")
# The prefix made by tests/harness/wine-prefix, with Wine's home in it and its menu
# builder off.
set(wine_home ${CMAKE_BINARY_DIR}/wine/home)
set(wine_environment "WINEPATH=${winepath}" "WINEDEBUG=-all"
                     "WINEDLLOVERRIDES=mscoree,mshtml=\;winemenubuilder.exe=d"
                     "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" "HOME=${wine_home}"
                     "XDG_CONFIG_HOME=${wine_home}/.config" "XDG_DATA_HOME=${wine_home}/.local/share"
                     "XDG_CACHE_HOME=${wine_home}/.cache")
set(x_session ${CMAKE_CURRENT_SOURCE_DIR}/harness/x_session)

add_test(NAME generator COMMAND generator_test)
add_test(NAME window COMMAND ${x_session} ${CMAKE_CROSSCOMPILING_EMULATOR}
                             $<TARGET_FILE:window_test>)
find_program(SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME end_to_end
         COMMAND ${x_session} ${SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine_test.py
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:password-generator>)
set_tests_properties(generator window PROPERTIES ENVIRONMENT "${wine_environment}")
set_tests_properties(end_to_end PROPERTIES ENVIRONMENT
    "${wine_environment};BROKEN_RANDOM_PROGRAM=$<TARGET_FILE:broken_random_program>")
set_tests_properties(generator PROPERTIES LABELS unit)
set_tests_properties(window PROPERTIES LABELS window TIMEOUT 300)
set_tests_properties(end_to_end PROPERTIES LABELS desktop TIMEOUT 300 SKIP_RETURN_CODE 77)

# Signing with a key in a PKCS#11 token and with an encrypted key.
add_test(NAME signing COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/signing_test
                              $<TARGET_FILE:password-generator>)
set_tests_properties(signing PROPERTIES LABELS desktop TIMEOUT 300)

# The installer on a fresh prefix: it finds its DLLs beside the program.
add_test(NAME installer COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installer_test ${CMAKE_BINARY_DIR}
                                ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(installer PROPERTIES LABELS desktop TIMEOUT 600)
