# cmake -DINPUT=ko.mo -DOUTPUT=korean_catalog.cpp -P embed_catalog.cmake: the catalog's bytes as
# a C++ array, for the Windows command line, which has no gettext to find a .mo at run time.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Made from po/ko.po at build time; do not edit.\n"
  "#include \"message_catalog.h\"\n\n"
  "namespace orvane::report {\n\n"
  "namespace {\nconstexpr unsigned char kCatalog[] = {${bytes}};\n}  // namespace\n\n"
  "std::span<const unsigned char> KoreanCatalog() {\n    return kCatalog;\n}\n\n"
  "}  // namespace orvane::report\n")
