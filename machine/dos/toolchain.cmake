# Real-mode DOS programs with the host's gcc and binutils: 16-bit code for a 386
# (gcc -m16), no C library, linked by dos.ld into MZ executables.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_OBJCOPY objcopy)

# Without a C library a test program cannot be linked; compiling it is check enough.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(ripple_dos_flags "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector \
-fno-asynchronous-unwind-tables -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "${ripple_dos_flags}")
set(CMAKE_CXX_FLAGS_INIT "${ripple_dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
