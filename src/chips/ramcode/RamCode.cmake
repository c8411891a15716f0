# Compiles the RAM-code images into the chips library from their .bin files.
set(RAMCODE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(RAMCODE_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/chips/RamCodeImages.cpp)
add_custom_command(
  OUTPUT ${RAMCODE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT_DIR=${RAMCODE_DIR} -DOUTPUT=${RAMCODE_SOURCE} -P ${RAMCODE_DIR}/Embed.cmake
  DEPENDS ${RAMCODE_DIR}/A.bin ${RAMCODE_DIR}/B.bin ${RAMCODE_DIR}/C.bin ${RAMCODE_DIR}/Embed.cmake
  COMMENT "Embedding the RAM-code images"
  VERBATIM)
target_sources(rombex_chips PRIVATE ${RAMCODE_SOURCE})
