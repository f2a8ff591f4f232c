# Our own test programs: tests/roms/NAME.S assembled and linked into a
# big-endian cartridge image with our header and boot code in front.
#
#   add_test_rom(NAME [V64] [TITLE "TEXT"])
#
# produces ${CMAKE_BINARY_DIR}/roms/NAME.z64 (and NAME.v64, the same image
# with every byte pair swapped, when V64 is given) and a target rom_NAME.
# All ROM targets hang off the target test_roms.

find_program(MIPS_AS mips-linux-gnu-as)
find_program(MIPS_LD mips-linux-gnu-ld)
find_program(MIPS_OBJCOPY mips-linux-gnu-objcopy)

set(TEST_ROM_DIR ${CMAKE_BINARY_DIR}/roms)
set(TEST_ROM_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/roms)
if(NOT TARGET test_roms)
  add_custom_target(test_roms ALL)
endif()

function(add_test_rom name)
  cmake_parse_arguments(ROM "V64" "TITLE" "" ${ARGN})
  if(NOT MIPS_AS OR NOT MIPS_LD OR NOT MIPS_OBJCOPY)
    message(FATAL_ERROR "binutils-mips-linux-gnu is needed to build the test programs")
  endif()
  if(NOT ROM_TITLE)
    string(TOUPPER "${name}" ROM_TITLE)
  endif()
  string(SUBSTRING "${ROM_TITLE}                    " 0 20 padded_title)
  set(work ${TEST_ROM_DIR}/${name}.d)
  file(MAKE_DIRECTORY ${work})
  file(CONFIGURE OUTPUT ${work}/title.S CONTENT
       "    .section .title, \"a\"\n    .ascii \"${padded_title}\"\n")
  set(asflags -march=vr4300 -EB -I ${TEST_ROM_SOURCE_DIR})
  set(outputs ${TEST_ROM_DIR}/${name}.z64)
  set(v64_command "")
  if(ROM_V64)
    list(APPEND outputs ${TEST_ROM_DIR}/${name}.v64)
    set(v64_command COMMAND dd if=${name}.z64 of=${name}.v64 conv=swab status=none)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${MIPS_AS} ${asflags} -o ${work}/boot.o ${TEST_ROM_SOURCE_DIR}/boot/boot.S
    COMMAND ${MIPS_AS} ${asflags} -o ${work}/title.o ${work}/title.S
    COMMAND ${MIPS_AS} ${asflags} -o ${work}/program.o ${TEST_ROM_SOURCE_DIR}/${name}.S
    COMMAND ${MIPS_LD} -EB -T ${TEST_ROM_SOURCE_DIR}/boot/rom.ld -o ${work}/${name}.elf
            ${work}/boot.o ${work}/title.o ${work}/program.o
    COMMAND ${MIPS_OBJCOPY} -O binary ${work}/${name}.elf ${TEST_ROM_DIR}/${name}.z64
    ${v64_command}
    WORKING_DIRECTORY ${TEST_ROM_DIR}
    DEPENDS ${TEST_ROM_SOURCE_DIR}/${name}.S ${TEST_ROM_SOURCE_DIR}/boot/boot.S
            ${TEST_ROM_SOURCE_DIR}/boot/rom.ld ${TEST_ROM_SOURCE_DIR}/boot/testlib.inc
            ${TEST_ROM_SOURCE_DIR}/isviewer.inc
            ${work}/title.S
    COMMENT "Assembling test program ${name}"
    VERBATIM)
  add_custom_target(rom_${name} DEPENDS ${outputs})
  add_dependencies(test_roms rom_${name})
endfunction()
