# Sourced by the tools that try the program on a Debian system of its own: a
# minimal Debian made with debootstrap from the machine's configured Debian
# mirror, its Release file checked against Debian's keyring, once per
# release, cached outside the work tree, and copied afresh for each run.
# Needs root (debootstrap, chroot, mounts).
#   in_private_mounts "$@"  at the top of the tool: runs the tool again in a
#                           mount namespace of its own and, once that has
#                           ended, deletes its scratch folder
#   enter_root SUITE        makes $scratch/root a fresh copy, with /proc and
#                           a /dev of its own
#   take_turn SUITE         waits until no other tool makes that minimal
#                           Debian or runs apt on its kept downloads and lists
#                           (give_turn ends the turn)
#   in_root COMMAND...      runs a command there, with a clean environment
#   in_root_offline COMMAND...  the same in a network namespace of its own,
#                           with only a loopback device
# Every mount is made in the tool's own namespace, with no propagation: none
# reaches the machine, each vanishes with the tool (even on SIGKILL), and
# the scratch folder is deleted only where no mount is left below it.

source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
debian_root_cache=$project_cache

# The code name of Debian 12 or 13, or nothing for any other.
debian_suite() {
    case $1 in
        12) echo bookworm ;;
        13) echo trixie ;;
    esac
}

in_private_mounts() {
    [ -z "${DEBIAN_ROOT_SCRATCH:-}" ] || { scratch=$DEBIAN_ROOT_SCRATCH; return 0; }
    local status=0
    scratch=$(realpath -e "$(mktemp -d)")
    # A pid namespace too, so that nothing started in the root outlives the
    # tool and keeps its mounts.
    DEBIAN_ROOT_SCRATCH=$scratch unshare --mount --propagation private --pid --fork --kill-child \
        "$0" "$@" || status=$?
    if findmnt -rn -o TARGET | grep -qF "$scratch/"; then
        echo "$scratch still has mounts below it; not deleting it:" >&2
        findmnt -rn -o TARGET | grep -F "$scratch/" >&2
        exit 1
    fi
    rm -rf "$scratch"
    exit "$status"
}

debian_mirror() {
    apt-cache policy | awk '/ Packages$/ && $2 ~ /:\/\// { uri = $2; next }
        uri != "" && /o=Debian,/ && /l=Debian,/ { print uri; exit } { uri = "" }'
}

# The few device files a build and a test need, a pseudo-terminal instance
# and shared memory of the root's own: the machine's /dev is never mounted.
own_dev() {
    local dev=$1 device
    mount -t tmpfs -o mode=755,nosuid devfs "$dev"
    for device in null zero full random urandom tty; do
        touch "$dev/$device"
        mount --bind "/dev/$device" "$dev/$device"
    done
    mkdir "$dev/pts" "$dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$dev/pts"
    ln -s pts/ptmx "$dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$dev/shm"
    ln -s /proc/self/fd "$dev/fd"
    ln -s /proc/self/fd/0 "$dev/stdin"
    ln -s /proc/self/fd/1 "$dev/stdout"
    ln -s /proc/self/fd/2 "$dev/stderr"
}

enter_root() {
    local suite=$1 base=$debian_root_cache/debian-$1-minbase mirror
    root=$scratch/root
    if [ ! -e "$base/.complete" ]; then
        mirror=$(debian_mirror)
        [ -n "$mirror" ] || { echo "No Debian mirror is configured for apt" >&2; return 1; }
        rm -rf "$base"
        echo "Making a minimal Debian $suite in $base from $mirror (once)"
        debootstrap --variant=minbase --force-check-gpg \
            --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
            "$suite" "$base" "$mirror" >"$scratch/debootstrap.log" ||
            { tail -20 "$scratch/debootstrap.log" >&2; return 1; }
        touch "$base/.complete"
    fi
    cp -a "$base" "$root"
    # A mount point of its own, so that a tool run inside the root can make
    # its mounts private in turn (tools/windows-root in a Debian 12 root).
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    own_dev "$root/dev"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# Tools beside each other share the minimal Debian and apt's downloads and
# lists: apt gives up, rather than waits, on another's lock.
take_turn() {
    exec {debian_cache_turn}>"$debian_root_cache/debian-$1.lock"
    flock "$debian_cache_turn"
}

give_turn() {
    exec {debian_cache_turn}>&-
}

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

# A root's /tmp is its own, but abstract socket names are the network
# namespace's: an X server in the root that takes display N, free in its
# /tmp, would bind the host's @/tmp/.X11-unix/XN too, where X clients look
# first, and the host's clients of display N could reach the root's server.
in_root_offline() {
    unshare --net sh -c 'ip link set lo up && exec "$@"' sh \
        chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
