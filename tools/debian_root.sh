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
#   with_emulator QEMU COMMAND...  runs a command in a user namespace of its
#                           own whose binfmt_misc hands AArch64 programs to
#                           QEMU (qemu-aarch64)
#   enter_root SUITE arm64  on another processor, an arm64 root, in which
#                           in_root and in_root_offline run everything
#                           through qemu-user-static's qemu-aarch64
# Every mount is made in the tool's own namespace, with no propagation: none
# reaches the machine, each vanishes with the tool (even on SIGKILL), and
# the scratch folder is deleted only where no mount is left below it.

source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
debian_root_cache=$project_cache
emulated=()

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
    local suite=$1 arch=${2:-} base=$debian_root_cache/debian-$1-minbase mirror
    local foreign=() emulator
    root=$scratch/root
    emulated=()
    if [ -n "$arch" ] && [ "$arch" != "$(dpkg --print-architecture)" ]; then
        [ "$arch" = arm64 ] || { echo "No emulator is known for $arch" >&2; return 1; }
        base=$debian_root_cache/debian-$suite-$arch-minbase
        foreign=(--arch="$arch" --foreign)
        emulator=$(aarch64_emulator) || return 1
        emulated=(with_emulator "$emulator")
    fi
    if [ ! -e "$base/.complete" ]; then
        mirror=$(debian_mirror)
        [ -n "$mirror" ] || { echo "No Debian mirror is configured for apt" >&2; return 1; }
        rm -rf "$base"
        echo "Making a minimal Debian $suite${foreign[*]:+ for $arch} in $base from $mirror (once)"
        debootstrap --variant=minbase --force-check-gpg "${foreign[@]}" \
            --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
            "$suite" "$base" "$mirror" >"$scratch/debootstrap.log" ||
            { tail -20 "$scratch/debootstrap.log" >&2; return 1; }
        if [ ${#foreign[@]} -gt 0 ]; then
            # The second stage runs the root's own programs, so under qemu, in
            # the emulator's user namespace, where no device file can be
            # made: the root gets the /dev and /proc of enter_root's copies,
            # and debootstrap, told it works in an lxc container, makes none.
            own_dev "$base/dev"
            mount -t proc proc "$base/proc"
            "${emulated[@]}" env container=lxc chroot "$base" /debootstrap/debootstrap \
                --second-stage >"$scratch/debootstrap.log" 2>&1 ||
                { tail -20 "$scratch/debootstrap.log" >&2; return 1; }
            umount -R "$base/dev"
            ! mountpoint -q "$base/proc" || umount "$base/proc"
        fi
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
    "${emulated[@]}" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

# A root's /tmp is its own, but abstract socket names are the network
# namespace's: an X server in the root that takes display N, free in its
# /tmp, would bind the host's @/tmp/.X11-unix/XN too, where X clients look
# first, and the host's clients of display N could reach the root's server.
in_root_offline() {
    "${emulated[@]}" unshare --net sh -c 'ip link set lo up && exec "$@"' sh \
        chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

# Debian's static qemu-aarch64, which serves in any root: unpacked from
# qemu-user-static into the cache (once), never installed, so that the
# machine's package set and binfmt_misc registrations stay as they are.
aarch64_emulator() {
    local kept=$debian_root_cache/qemu-user-static
    if [ ! -e "$kept/.complete" ]; then
        rm -rf "$kept"
        mkdir -p "$kept/download"
        # As root, apt says its sandbox user cannot write there: not a fault.
        (cd "$kept/download" && apt-get download -q qemu-user-static >"$kept/download.log" 2>&1) &&
            dpkg-deb -x "$kept"/download/qemu-user-static_*.deb "$kept" &&
            rm -r "$kept/download" && touch "$kept/.complete" ||
            { cat "$kept/download.log" >&2; echo "qemu-user-static could not be downloaded and unpacked" >&2; return 1; }
    fi
    echo "$kept/usr/bin/qemu-aarch64-static"
}

# qemu's own pattern of an AArch64 ELF program. F opens QEMU at once, so
# that it serves in whichever root the program runs.
aarch64_elf='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
aarch64_mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# Since Linux 6.7 a binfmt_misc mounted in a new user namespace is that
# namespace's alone; every user and group maps to itself there (util-linux
# 2.38 maps one only, so the map is written from here). The pid namespace
# stays the tool's, which the root's /proc shows.
with_emulator() {
    local emulator=$1 handshake namespace pid
    shift
    handshake=$(mktemp -d "$scratch/emulator.XXXXXX")
    mkfifo "$handshake/entered" "$handshake/mapped"
    mkdir "$handshake/binfmt_misc"
    # Open both ways, so that a namespace that never starts leaves no one
    # waiting.
    exec {entered}<>"$handshake/entered"
    unshare --user --mount sh -c '
        # Its number as the machine'"'"'s /proc counts it.
        read -r pid _ </proc/self/stat
        echo "$pid" >"$0/entered"
        read -r _ <"$0/mapped"
        mount -t binfmt_misc binfmt_misc "$0/binfmt_misc" 2>/dev/null || {
            echo "binfmt_misc cannot be mounted in a user namespace here: that needs Linux 6.7 or later, and this is $(uname -r)" >&2
            exit 1
        }
        printf ":qemu-aarch64:M::%s:%s:%s:F" "$1" "$2" "$3" >"$0/binfmt_misc/register"
        shift 3
        exec "$@"' "$handshake" "$aarch64_elf" "$aarch64_mask" "$emulator" "$@" &
    namespace=$!
    until read -r -t 1 -u "$entered" pid; do
        kill -0 "$namespace" 2>/dev/null || { exec {entered}>&-; wait "$namespace"; return 1; }
    done
    exec {entered}>&-
    echo "0 0 4294967295" >"/proc/$pid/uid_map"
    echo "0 0 4294967295" >"/proc/$pid/gid_map"
    echo >"$handshake/mapped"
    wait "$namespace"
}
