# Sourced: where the tools keep, outside the work tree, what is slow to make
# (Qt for Windows, minimal Debian systems and apt's downloads for them).
# Qt for Windows goes to QT_WINDOWS_CACHE where it is set.
project_cache=${XDG_CACHE_HOME:-$HOME/.cache}/password-generator
qt_windows_cache=${QT_WINDOWS_CACHE:-$project_cache}
# The Debian 12 of the arm64 build goes to ARM64_ROOT_CACHE where it is set.
arm64_root_cache=${ARM64_ROOT_CACHE:-$project_cache}
