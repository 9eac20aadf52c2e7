# Real-mode DOS toolchain: g++ -m16 emits 386 code that runs in real mode with
# operand- and address-size prefixes; nasm assembles the start-up and entry
# stubs; GNU ld places code and data as two 64 KiB segments.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_NASM_COMPILER nasm)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Real mode needs neither 16-byte stack alignment nor cache-line alignment of
# arrays: both would only pad the resident image. Switches compile to
# compare chains: smaller here, and no table in the data refers to code
# that going resident may drop. Arguments travel in registers (the assembly
# entry points in platform/dos take them so). Link-time optimisation inlines
# and drops across the libraries.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic -fno-pie -fno-stack-protector \
-fcf-protection=none -fno-common -nostdlib -fno-builtin \
-mpreferred-stack-boundary=2 -malign-data=abi -fno-jump-tables -mregparm=3 -flto")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
