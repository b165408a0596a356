# The Debian package, made by CPack: cpack -G DEB in a build folder (tools/stages/package.sh).
set(ORVANE_MAINTAINER "The Orvane developers <developers@orvane.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Each package's synopsis is the first line of its description: CPack would put one summary
# before both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_ORVANE_DESCRIPTION "unpack, inspect, pack and mount HV3 e-book archives
HV3 archives hold the files of an e-book and a header record (title,
writer, publisher, ISBN...) in one file whose first bytes are HV30. orvane
is the tool to work with them from the command line and the file manager:
 - unpack: each archive into a folder beside it, or only the entries asked
   for, with a progress bar and several threads;
 - list, info, cat, test: the file table, the header record (as text or
   JSON), one entry's data, and a check that every entry is whole;
 - pack: a folder into a new archive, reproducibly if asked;
 - convert: an archive's entries into ZIP, tar (gzip, bzip2, xz, zstd),
   7z or cpio, streamed through libarchive;
 - mount: an archive as a read-only folder (FUSE), without unpacking it.
.
Damaged archives and unsafe entry names are reported on standard error
and never written outside the output folder. File managers can open
*.hv3 files with it; a failure then shows as a desktop notification.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ORVANE_PACKAGE_SUGGESTS "libnotify-bin")
# libarchive is loaded with dlopen when convert or a pack source `@ARCHIVE` needs it, so shlibdeps
# cannot see it; it is named here (and for python3-orvane in python/CMakeLists.txt).
set(CPACK_DEBIAN_ORVANE_PACKAGE_DEPENDS "libarchive13")
# orvane unmount runs fusermount3, and mount needs it where the user is not root; every other
# command works without it, so it is recommended rather than required.
set(CPACK_DEBIAN_ORVANE_PACKAGE_RECOMMENDS "fuse3")
set(CPACK_STRIP_FILES ON)
# Stage with DESTDIR and the final prefix, so files made at install time (the desktop entry, its
# launcher) name the paths they will have on the user's system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Two packages from the one build: orvane (every file not placed otherwise) and python3-orvane
# (python/: the module, for the Python it was built with).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL orvane python)
set(CPACK_DEBIAN_ORVANE_PACKAGE_NAME orvane)
set(CPACK_DEBIAN_ORVANE_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orvane)
set(CPACK_DEBIAN_PYTHON_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "orvane")
# Byte-compiled at install and cleaned before removal, as dh_python3 arranges for Debian's own.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/python/postinst;${PROJECT_SOURCE_DIR}/packaging/python/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "HV3 e-book archives from Python
import orvane: open an HV3 archive (the files of an e-book and a header
record in one file whose first bytes are HV30), read its header and file
table, read entries as bytes or as file objects, test it, and unpack it,
with the engine of the orvane command line: the same entries, the same
checks and the same problems. Damaged, cut and junk files raise
orvane.Error subclasses; unsafe entry names are never written outside the
output folder.")

# The desktop and MIME databases are refreshed by the file triggers of desktop-file-utils and
# shared-mime-info on /usr/share/applications and /usr/share/mime/packages: no maintainer scripts.

# include(CPack) comes last in the top CMakeLists.txt, once python/ has named its Python's ABI.
