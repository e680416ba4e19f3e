# What the session scripts share; each sources it first. Nothing of the
# caller's own desktop may reach the session.
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE QT_QPA_PLATFORM SWAYSOCK
# A test's output as it comes, not when it ends: a test that ctest stops at
# its timeout has then shown how far it got.
export PYTHONUNBUFFERED=1

# What a session's program has to come up in, on a busy machine and beside
# a second ./test; a wait that ends without it says what it saw. The
# desktops' own starts (desktops.py) have it too: gnome-shell can take more
# than 30 s with every core busy.
export STARTUP_BUDGET=60
startup_budget=$STARTUP_BUDGET

# wait_until TEST: evaluates TEST every tenth of a second until it succeeds,
# or fails once startup_budget seconds have passed.
wait_until() {
    local deadline=$((SECONDS + startup_budget))
    until eval "$1"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# start_xvfb SCREEN FOLDER: Xvfb on a free display, its log in FOLDER;
# exports DISPLAY and sets xvfb_pid, or fails with the log. Without
# -noreset, an X server resets as its last client leaves: a probe that
# connects and leaves before the window manager has connected makes the
# window manager's connection fail while the server resets, on a busy
# machine.
start_xvfb() {
    local display_file=$2/display
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$display_file" >"$2/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_until '[ -s "$display_file" ]' || {
        cat "$2/xvfb.log" >&2
        echo "Xvfb did not start within $startup_budget s" >&2
        return 1
    }
    export DISPLAY=":$(head -n1 "$display_file")"
    xvfb_log=$2/xvfb.log
}

# what_xvfb_did: for a client that could not open the display, whether
# Xvfb still runs, and its log.
what_xvfb_did() {
    if kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb ($xvfb_pid) still runs, on $DISPLAY; its log:"
    else
        echo "Xvfb ($xvfb_pid) has ended; it was on $DISPLAY; its log:"
    fi
    cat "$xvfb_log"
}

# The session's user: as root, nobody (sway refuses root); otherwise the
# caller.
session_user=nobody

# readable_command FOLDER ARGUMENT...: sets `command` to the arguments,
# with each that names a file outside /usr copied into FOLDER, where the
# session's user can read it even when the checkout is under a private
# home. A Python script comes with the modules it imports from beside it.
readable_command() {
    local folder=$1 argument
    shift
    command=()
    for argument in "$@"; do
        if [ -f "$argument" ] && [[ "$argument" != /usr/* ]]; then
            cp -p "$argument" "$folder/"
            [[ "$argument" != *.py ]] || cp -p "$(dirname "$argument")"/*.py "$folder/"
            argument=$folder/$(basename "$argument")
        fi
        command+=("$argument")
    done
}

# as_session_user SCRATCH FOLDER...: sets `as_user` to the command prefix
# that runs a program as the session's user with a clean environment, its
# home and runtime folder in SCRATCH (made here), and gives that user the
# FOLDERs.
as_session_user() {
    local scratch=$1
    shift
    mkdir -p "$scratch/home"
    mkdir -m 700 "$scratch/runtime"
    as_user=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$scratch/home"
             XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 PYTHONUNBUFFERED=1
             STARTUP_BUDGET="$STARTUP_BUDGET")
    if [ "$(id -u)" -eq 0 ]; then
        chown -R "$session_user" "$scratch/home" "$scratch/runtime" "$@"
        as_user=(setpriv --reuid="$session_user" --regid="$(id -g "$session_user")"
                 --clear-groups "${as_user[@]}")
    fi
}
