# The program in desktop sessions made for the tests (X and Wayland), and the
# .deb. They need the session programs and the packaging tools that ./test
# installs (tools/packages names the packages). A build without them leaves
# these tests out with one line naming what is missing; ALL_TESTS_REQUIRED,
# which ./test sets, makes that an error.
option(ALL_TESTS_REQUIRED "Stop if a test would be left out for want of a tool" OFF)

set(missing)
foreach(program Xvfb openbox xprop xwininfo xdotool xclip wmctrl dbus-run-session sway swaymsg
        wtype wl-paste setpriv wayland-scanner lintian appstreamcli desktop-file-validate
        hardening-check dpkg-shlibdeps file orca kwin_wayland kwin_x11 gnome-shell gdbus dbus-send)
    string(MAKE_C_IDENTIFIER "DESKTOP_TEST_${program}" variable)
    find_program(${variable} ${program})
    if(NOT ${variable})
        list(APPEND missing ${program})
    endif()
endforeach()
# Debian's python3, which has the AT-SPI bindings.
find_program(SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(SYSTEM_PYTHON)
    execute_process(COMMAND ${SYSTEM_PYTHON} -c "import pyatspi" RESULT_VARIABLE no_pyatspi
                    OUTPUT_QUIET ERROR_QUIET)
    if(no_pyatspi)
        list(APPEND missing "python3's pyatspi")
    endif()
else()
    list(APPEND missing /usr/bin/python3)
endif()
# KWin's fake input, the tests' mouse and keyboard there.
find_file(FAKE_INPUT_PROTOCOL fake-input.xml PATHS /usr/share/plasma-wayland-protocols)
if(NOT FAKE_INPUT_PROTOCOL)
    list(APPEND missing "plasma-wayland-protocols' fake-input.xml")
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
endif()
if(NOT WAYLAND_CLIENT_FOUND)
    list(APPEND missing "wayland-client (pkg-config)")
endif()

if(missing)
    list(JOIN missing ", " names)
    set(line "Leaving out the desktop tests (end to end on X11 and Wayland, on KDE Plasma "
             "and GNOME, with a screen reader, the .deb): "
             "they need ${names}")
    if(ALL_TESTS_REQUIRED)
        message(FATAL_ERROR ${line})
    endif()
    message(STATUS ${line})
    return()
endif()

# The input programs are in C.
enable_language(C)
add_subdirectory(harness)
set(harness ${CMAKE_CURRENT_SOURCE_DIR}/harness)

set(e2e ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
add_test(NAME end_to_end
         COMMAND ${harness}/x_session ${SYSTEM_PYTHON} ${e2e}/e2e_test.py
                 $<TARGET_FILE:password-generator>)
set_tests_properties(end_to_end PROPERTIES
                     ENVIRONMENT "BROKEN_RANDOM_PROGRAM=$<TARGET_FILE:broken_random_program>")
# The real program crashed: a test of its own, so that where the system
# keeps cores out of its reach ctest shows it skipped.
add_test(NAME end_to_end_crash
         COMMAND ${harness}/x_session ${SYSTEM_PYTHON} ${e2e}/core_dump_test.py
                 $<TARGET_FILE:password-generator>)
set_tests_properties(end_to_end_crash PROPERTIES
                     ENVIRONMENT "KEPT_CORE_LIMIT=$<TARGET_FILE:kept_core_limit>")
# The layout on a real X server at fractional scales, where sizes round.
set(layout_checks test_rapid_clicks_keep_the_natural_size
    test_a_column_taller_than_the_screen_scrolls_and_stays_on_screen
    test_a_window_near_the_bottom_moves_up_as_it_grows)
foreach(scale 1.25 1.5)
    add_test(NAME end_to_end_at_scale_${scale}
             COMMAND ${harness}/x_session ${SYSTEM_PYTHON} ${e2e}/e2e_test.py
                     $<TARGET_FILE:password-generator> ${layout_checks})
    set_tests_properties(end_to_end_at_scale_${scale} PROPERTIES
                         ENVIRONMENT QT_SCALE_FACTOR=${scale})
    list(APPEND scaled end_to_end_at_scale_${scale})
endforeach()
add_test(NAME end_to_end_wayland
         COMMAND ${harness}/wayland_session ${SYSTEM_PYTHON}
                 ${e2e}/wayland_test.py $<TARGET_FILE:password-generator>
                 $<TARGET_FILE:pointer-drag>)
# The desktops most people run, each in a session of its own.
foreach(desktop kde-wayland kde-x11 gnome-wayland gnome-wayland-scale-2 gnome-x11)
    string(REPLACE "-" "_" name ${desktop})
    add_test(NAME desktop_${name}
             COMMAND ${harness}/desktop_session ${desktop} ${SYSTEM_PYTHON}
                     ${e2e}/desktop_test.py ${desktop} $<TARGET_FILE:password-generator>
                     $<TARGET_FILE:fake-input>)
    list(APPEND desktops desktop_${name})
endforeach()
# The program heard through Debian's screen reader, keyboard only.
add_test(NAME screen_reader
         COMMAND ${harness}/x_session ${SYSTEM_PYTHON} ${e2e}/screen_reader_test.py
                 $<TARGET_FILE:password-generator>)
add_test(NAME package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package_test ${CMAKE_BINARY_DIR})
add_test(NAME release_refusals COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release_test)
set_tests_properties(release_refusals PROPERTIES SKIP_RETURN_CODE 77)
# The Debian roots of tools/install-check and tools/debian-check, with
# stand-in mounts in a namespace of the test's own (as root, and where / is a
# mount point; otherwise it says why and is skipped).
add_test(NAME debian_root_mounts COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/debian_root_test)
set(session_tests end_to_end end_to_end_crash ${scaled} end_to_end_wayland ${desktops}
    screen_reader)
set_tests_properties(${session_tests} package release_refusals debian_root_mounts
                     PROPERTIES LABELS desktop TIMEOUT 300)
# A test that cannot make its check here ends with 77, and says why.
set_tests_properties(${session_tests} debian_root_mounts PROPERTIES SKIP_RETURN_CODE 77)
