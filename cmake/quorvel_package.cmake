# The library for other programs: the public header, a static and a shared libquorvel made of
# the API and the layers under it (the front end stays out), their CMake package with the
# imported target quorvel::quorvel, and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The name a consumer's link gives Arb: flint-arb in Debian (-lflint-arb), arb elsewhere.
get_filename_component(ARB_LINK_NAME ${ARB_LIBRARY} NAME_WE)
string(REGEX REPLACE "^lib" "" ARB_LINK_NAME ${ARB_LINK_NAME})

set(quorvel_library_layers zil_base zil_math quorvel_special quorvel_expression quorvel_engine quorvel_terms
    quorvel_formats quorvel_proof quorvel_rounding quorvel_output quorvel_run quorvel_certify
    quorvel_api)
set(quorvel_library_objects)
foreach(layer ${quorvel_library_layers})
  list(APPEND quorvel_library_objects $<TARGET_OBJECTS:${layer}>)
endforeach()

# fplll (and the MPFR and GMP it needs) as shared libraries: the static archives Debian has are
# not position independent, and the installed package names them for the consumer's link.
# zil/math calls MPFR itself (the reduction of huge circular arguments, the calculator's digits).
find_library(QUORVEL_SHARED_MPFR NAMES libmpfr.so mpfr REQUIRED)
find_library(QUORVEL_SHARED_GMP NAMES libgmp.so gmp REQUIRED)
foreach(kind static shared)
  string(TOUPPER ${kind} kind_upper)
  add_library(quorvel_${kind} ${kind_upper} ${quorvel_library_objects})
  set_target_properties(quorvel_${kind} PROPERTIES OUTPUT_NAME quorvel EXPORT_NAME ${kind})
  target_include_directories(quorvel_${kind} PUBLIC
                             $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(quorvel_${kind} PUBLIC cxx_std_17)
endforeach()
# The proofs of problem::certify need Arb and FLINT, shared libraries in Debian too.
target_link_libraries(quorvel_static INTERFACE $<BUILD_INTERFACE:PkgConfig::fplll>
                      $<BUILD_INTERFACE:${ARB_LIBRARY}> $<BUILD_INTERFACE:${FLINT_LIBRARY}>
                      $<BUILD_INTERFACE:${QUORVEL_SHARED_MPFR}> $<BUILD_INTERFACE:${QUORVEL_SHARED_GMP}>
                      $<INSTALL_INTERFACE:fplll$<SEMICOLON>${ARB_LINK_NAME}$<SEMICOLON>flint$<SEMICOLON>mpfr$<SEMICOLON>gmp>
                      Threads::Threads)
target_link_libraries(quorvel_shared PRIVATE PkgConfig::fplll ${ARB_LIBRARY} ${FLINT_LIBRARY}
                      ${QUORVEL_SHARED_MPFR} ${QUORVEL_SHARED_GMP} Threads::Threads)
set_target_properties(quorvel_shared PROPERTIES VERSION ${PROJECT_VERSION}
                      SOVERSION ${PROJECT_VERSION} CXX_VISIBILITY_PRESET hidden
                      VISIBILITY_INLINES_HIDDEN ON)

install(FILES ${PROJECT_SOURCE_DIR}/include/quorvel/quorvel.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvel)
set(quorvel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quorvel)
install(TARGETS quorvel_static EXPORT quorvel_static ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT quorvel_static NAMESPACE quorvel:: FILE quorvel-static-targets.cmake
        DESTINATION ${quorvel_cmake_dir})
install(TARGETS quorvel_shared EXPORT quorvel_shared
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT shared COMPONENT shared)
install(EXPORT quorvel_shared NAMESPACE quorvel:: FILE quorvel-shared-targets.cmake
        DESTINATION ${quorvel_cmake_dir} COMPONENT shared)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quorvelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/cmake/quorvelConfig.cmake
                              INSTALL_DESTINATION ${quorvel_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/quorvelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/quorvelConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/quorvelConfigVersion.cmake
        DESTINATION ${quorvel_cmake_dir})

# The pkg-config file finds its prefix from where it lies, so that one file serves the Debian
# package's /usr and any prefix cmake --install is given. It names fplll, Arb, FLINT, MPFR and GMP among
# the libraries, not as private ones, since the Debian package has the static library alone.
file(RELATIVE_PATH quorvel_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvel.pc.in ${PROJECT_BINARY_DIR}/cmake/quorvel.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cmake/quorvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
