# The instrument's own processor: 32-bit ARM with hardware floating point, built
# with Debian's cross compiler against the armhf packages of the dependencies.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# Libraries and headers come from the multiarch folders of the armhf packages;
# programs the build runs (python, cmake) come from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Qt's generators (moc, rcc, uic) are host programs.
set(QT_HOST_PATH /usr CACHE PATH "")

# pkg-config must see the armhf .pc files only, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

# Tests and anything the build runs from its own output go through the emulator.
# The plain emulator takes the multiarch loader the libraries were installed with;
# the cross package's older loader (-L /usr/arm-linux-gnueabihf) crashes every
# thread start against the multiarch C library.
find_program(R8_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${R8_QEMU_ARM})
