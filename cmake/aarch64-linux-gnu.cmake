# Cross-compiles for 64-bit Arm Linux with Debian's cross compiler, against
# the arm64 packages installed beside the build machine's own (multiarch):
# libraries and CMake packages in the aarch64-linux-gnu folders, Qt's host
# tools the build machine's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkg-config would otherwise answer with the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
