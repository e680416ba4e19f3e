# Sourced by the tools that try the program on a Debian system of its own: a
# minimal Debian made with debootstrap from the machine's configured Debian
# mirror, once per release, cached outside the work tree, and copied afresh
# for each run. Needs root (debootstrap, chroot, mounts).
#   enter_root SUITE DIR   makes DIR/root a fresh copy and mounts what it needs
#   in_root COMMAND...     runs a command there, with a clean environment
#   leave_root             unmounts it again (the caller removes DIR)

debian_root_cache=${XDG_CACHE_HOME:-$HOME/.cache}/password-generator

debian_mirror() {
    apt-cache policy | awk '/ Packages$/ && $2 ~ /:\/\// { uri = $2; next }
        uri != "" && /o=Debian,/ && /l=Debian,/ { print uri; exit } { uri = "" }'
}

enter_root() {
    local suite=$1 base=$debian_root_cache/debian-$1-minbase mirror
    root=$2/root
    if [ ! -e "$base/.complete" ]; then
        mirror=$(debian_mirror)
        [ -n "$mirror" ] || { echo "No Debian mirror is configured for apt" >&2; return 1; }
        rm -rf "$base"
        echo "Making a minimal Debian $suite in $base from $mirror (once)"
        debootstrap --variant=minbase "$suite" "$base" "$mirror" >"$2/debootstrap.log" ||
            { tail -20 "$2/debootstrap.log" >&2; return 1; }
        touch "$base/.complete"
    fi
    cp -a "$base" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

leave_root() {
    [ -n "${root:-}" ] || return 0
    local mount
    for mount in $(awk -v root="$root" 'index($2, root "/") == 1 { print $2 }' /proc/mounts |
                   sort -r); do
        umount -l "$mount" 2>/dev/null || true
    done
}
