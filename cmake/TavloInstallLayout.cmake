# Where `cmake --install` puts each kind of file, below the prefix, and the relative paths
# between those folders that the programs use to find each other wherever the prefix is.
include(GNUInstallDirs)

# The project's shared libraries are private to it: a folder of their own below the
# architecture's library folder, found by the programs through a RUNPATH relative to $ORIGIN.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(TAVLO_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/tavlo)
else()
  set(TAVLO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tavlo)
endif()
# Helper programs that users do not start themselves.
set(TAVLO_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/tavlo)
# Runtime data: the fresh settings database, the templates, the keyword colouring file and the
# motion sound, copied into a user's program folder at its first start.
set(TAVLO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tavlo)

# tavlo_relative_install_path(<variable> <from folder> <to folder>)
# The path from one install folder to another, both relative to the prefix.
function(tavlo_relative_install_path variable from to)
  file(RELATIVE_PATH path /prefix/${from} /prefix/${to})
  set(${variable} ${path} PARENT_SCOPE)
endfunction()

tavlo_relative_install_path(TAVLO_LIBDIR_FROM_BINDIR ${CMAKE_INSTALL_BINDIR} ${TAVLO_INSTALL_LIBDIR})
tavlo_relative_install_path(TAVLO_LIBDIR_FROM_LIBEXECDIR ${TAVLO_INSTALL_LIBEXECDIR}
                            ${TAVLO_INSTALL_LIBDIR})
tavlo_relative_install_path(TAVLO_DATADIR_FROM_BINDIR ${CMAKE_INSTALL_BINDIR}
                            ${TAVLO_INSTALL_DATADIR})
tavlo_relative_install_path(TAVLO_LIBEXECDIR_FROM_BINDIR ${CMAKE_INSTALL_BINDIR}
                            ${TAVLO_INSTALL_LIBEXECDIR})
tavlo_relative_install_path(TAVLO_LIBEXECDIR_FROM_LIBDIR ${TAVLO_INSTALL_LIBDIR}
                            ${TAVLO_INSTALL_LIBEXECDIR})
