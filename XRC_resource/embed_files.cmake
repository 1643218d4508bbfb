# Writes OUTPUT, a C++ source holding every file of FILES as a byte array plus
# a table of (file name, bytes, size) that xrc_embedded.h declares.
# Run with: cmake -DOUTPUT=<file.cpp> "-DFILES=<a;b;...>" -P embed_files.cmake
if(NOT OUTPUT OR NOT FILES)
  message(FATAL_ERROR "embed_files.cmake needs OUTPUT and FILES")
endif()

set(body "// Generated at build time from the files of XRC_resource/. Do not edit.\n")
string(APPEND body "#include \"XRC_resource/xrc_embedded.h\"\n\nnamespace {\n")
set(table "")
set(index 0)
foreach(path IN LISTS FILES)
  get_filename_component(fname "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  if(size EQUAL 0)
    message(FATAL_ERROR "embed_files.cmake: ${path} is empty")
  endif()
  # 16 bytes per line: "0xAB," for each byte.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
  string(APPEND body "const unsigned char file${index}[${size}] = {\n  ${bytes}\n};\n")
  string(APPEND table "  {\"${fname}\", file${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "} // namespace\n\n")
string(APPEND body "const QvrEmbeddedFile g_qvrEmbeddedFiles[] = {\n${table}};\n")
string(APPEND body "const std::size_t g_qvrEmbeddedFileCount = ${index};\n")

# Leave an unchanged output alone so dependants are not rebuilt needlessly.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL body)
  file(WRITE "${OUTPUT}" "${body}")
endif()
