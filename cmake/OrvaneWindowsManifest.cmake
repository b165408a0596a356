# The manifest of a Windows program: run as the user who starts it (never virtualised: a write
# Windows would redirect fails instead of landing elsewhere), paths past 260 characters, the
# Windows versions it knows, and for a program with windows the common controls 6 of its own
# machine (a 64-bit program that asks for the x86 assembly does not start) and per-monitor DPI.
# orvane_windows_manifest(OUTPUT [WINDOWS])
function(orvane_windows_manifest output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWS" "" "")
  set(ORVANE_MANIFEST_DEPENDENCY "")
  set(ORVANE_MANIFEST_DPI "")
  if(arg_WINDOWS)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(arch amd64)
    else()
      set(arch x86)
    endif()
    string(CONCAT ORVANE_MANIFEST_DEPENDENCY
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
      "processorArchitecture=\"${arch}\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>\n")
    # Windows 10 1703 and later read dpiAwareness; earlier ones read dpiAware ("true/pm").
    string(CONCAT ORVANE_MANIFEST_DPI
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>\n")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_program.manifest.in ${output} @ONLY)
endfunction()
