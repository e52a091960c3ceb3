# Builds for 64-bit ARM with Debian's cross compiler, against the libraries of
# the :arm64 -dev packages. Programs the build or ctest runs go through
# qemu-user, which finds libc6:arm64's loader where the system's is: the cross
# compiler's own copy of the C library (qemu-aarch64 -L) may be of another
# release, and its loader with libc6:arm64's libc hangs in pthread_create.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
