# What `cmake --install` puts under the prefix, and the CMake package that
# controller and encoder authors find with find_package(Zel5Record).
#
# Programs go to bin/. On Windows the modules and Zel5Conf.dll sit beside
# them, since a Windows program finds DLLs in its own folder. Elsewhere the
# shared objects go to the library folder, and the programs find them
# there through their run path.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZEL5_INSTALLED_PROGRAMS zel5-host zel5-ctl zel5-convert zel5-signal)
set(ZEL5_INSTALLED_MODULES Zel5Record)
foreach(encoder zel5enc-wav zel5enc-sndfile)
  if(TARGET ${encoder})
    list(APPEND ZEL5_INSTALLED_MODULES ${encoder})
  endif()
endforeach()

# What a user gets, without the tests: the build whose tests cannot run
# here builds just this.
add_custom_target(zel5_products)
add_dependencies(zel5_products ${ZEL5_INSTALLED_PROGRAMS} ${ZEL5_INSTALLED_MODULES} Zel5Conf)

if(NOT WIN32)
  file(RELATIVE_PATH ZEL5_BIN_TO_LIB
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(${ZEL5_INSTALLED_PROGRAMS} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${ZEL5_BIN_TO_LIB}")
  target_compile_definitions(zel5_host_sim PRIVATE ZEL5_HOST_INSTALLED_PLUGIN_DIR="${ZEL5_BIN_TO_LIB}")
endif()

install(TARGETS ${ZEL5_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${ZEL5_INSTALLED_MODULES}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

set_target_properties(zel5_headers PROPERTIES EXPORT_NAME headers)
# The encoder writer for encoder libraries, with the worker thread it runs
# (a library of its own in the build, linked along by the package).
set_target_properties(zel5_encoder_writer PROPERTIES EXPORT_NAME encoder_writer)
set_target_properties(zel5_worker_thread PROPERTIES EXPORT_NAME worker_thread)
install(TARGETS Zel5Conf zel5_headers zel5_encoder_writer zel5_worker_thread
  EXPORT Zel5RecordTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zel5 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/encoders/common/include/zel5/encoders/queued_encoder.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zel5/encoders)

set(ZEL5_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zel5Record)
install(EXPORT Zel5RecordTargets NAMESPACE Zel5Record:: DESTINATION ${ZEL5_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/Zel5RecordConfig.cmake.in
  ${PROJECT_BINARY_DIR}/Zel5RecordConfig.cmake INSTALL_DESTINATION ${ZEL5_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Zel5RecordConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Zel5RecordConfig.cmake
  ${PROJECT_BINARY_DIR}/Zel5RecordConfigVersion.cmake DESTINATION ${ZEL5_PACKAGE_DIR})
