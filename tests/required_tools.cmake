# The session tests need the session programs, and the packaging tests the
# packaging tools, that ./test installs (tools/packages names the
# packages). A build without them leaves those tests out with one line
# naming what is missing (x_session_tools_missing where the openbox tests
# cannot run either, session_tools_missing, packaging_tools_missing);
# ALL_TESTS_REQUIRED, which ./test sets, makes that an error.
option(ALL_TESTS_REQUIRED "Stop if a test would be left out for want of a tool" OFF)

# missing_programs(VARIABLE PROGRAM...): the PROGRAMs not on the PATH.
function(missing_programs variable)
    set(missing)
    foreach(program ${ARGN})
        string(MAKE_C_IDENTIFIER "TEST_TOOL_${program}" found)
        find_program(${found} ${program})
        if(NOT ${found})
            list(APPEND missing ${program})
        endif()
    endforeach()
    set(${variable} ${missing} PARENT_SCOPE)
endfunction()

# leave_out(WHAT MISSING): says which tests are left out for want of what,
# or stops under ALL_TESTS_REQUIRED.
function(leave_out what missing)
    list(JOIN missing ", " names)
    set(line "Leaving out the ${what}: they need ${names}")
    if(ALL_TESTS_REQUIRED)
        message(FATAL_ERROR ${line})
    endif()
    message(STATUS ${line})
endfunction()

# The list of desktops: each desktop's name (desktop_names, for the session
# tests) and programs.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/harness/desktops desktops REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/harness/desktops)
set(desktop_names)
set(desktop_programs)
foreach(desktop IN LISTS desktops)
    string(REGEX REPLACE " .*" "" name "${desktop}")
    string(REGEX REPLACE ".* programs: " "" programs "${desktop}")
    separate_arguments(programs UNIX_COMMAND "${programs}")
    list(APPEND desktop_names ${name})
    list(APPEND desktop_programs ${programs})
endforeach()
list(REMOVE_DUPLICATES desktop_programs)
# The X session of the openbox tests first, then what the others need besides.
missing_programs(missing Xvfb openbox xprop xwininfo xdotool xclip wmctrl dbus-run-session setpriv)
if(SYSTEM_PYTHON)
    execute_process(COMMAND ${SYSTEM_PYTHON} -c "import pyatspi" RESULT_VARIABLE no_pyatspi
                    OUTPUT_QUIET ERROR_QUIET)
    if(no_pyatspi)
        list(APPEND missing "python3's pyatspi")
    endif()
else()
    list(APPEND missing /usr/bin/python3)
endif()
if(missing)
    set(x_session_tools_missing TRUE)
    set(x_session_missing ${missing})
endif()
missing_programs(missing sway swaymsg wtype wl-paste wayland-scanner orca ${desktop_programs})
# KWin's fake input, the tests' mouse and keyboard there.
find_file(FAKE_INPUT_PROTOCOL fake-input.xml PATHS /usr/share/plasma-wayland-protocols)
if(NOT FAKE_INPUT_PROTOCOL)
    list(APPEND missing "plasma-wayland-protocols' fake-input.xml")
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET GLOBAL wayland-client)
endif()
if(NOT WAYLAND_CLIENT_FOUND)
    list(APPEND missing "wayland-client (pkg-config)")
endif()

if(x_session_tools_missing)
    leave_out("session tests (end to end on X11 and Wayland, on KDE Plasma and GNOME, with a \
screen reader)" "${x_session_missing};${missing}")
    set(session_tools_missing TRUE)
elseif(missing)
    leave_out("session tests but openbox's (end to end on Wayland, on KDE Plasma and GNOME, with \
a screen reader)" "${missing}")
    set(session_tools_missing TRUE)
endif()

missing_programs(missing lintian appstreamcli desktop-file-validate hardening-check dpkg-shlibdeps
                 file)
if(missing)
    leave_out("packaging tests (the .deb, the refusals of tools/release, the Debian roots)"
              "${missing}")
    set(packaging_tools_missing TRUE)
endif()
