# AUTOMOC runs moc with every include folder of a target, the compiler's own ones included (the
# C++ standard library, /usr/include). moc reads every header it finds, so each run read the
# standard library as well: about 2 s a file against 0.4 s without it, with the same output, and
# the test folders' moc runs were a large share of a cold build. hc_use_fast_moc() gives every
# target with AUTOMOC a moc (made in the build folder from cmake/moc.sh.in) that drops those
# folders and runs Qt's moc with the rest.

# The targets of a directory and of the directories below it.
function(hc_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    hc_collect_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(hc_use_fast_moc)
  get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
  if(NOT real_moc OR NOT EXISTS "${real_moc}" OR NOT CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    return() # Qt's moc as AUTOMOC finds it
  endif()
  set(HC_REAL_MOC ${real_moc})
  set(HC_MOC_DROPPED_CASES "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(HC_MOC_DROPPED_CASES)
      string(APPEND HC_MOC_DROPPED_CASES "\n")
    endif()
    string(APPEND HC_MOC_DROPPED_CASES "    '-I${dir}') ;;")
  endforeach()
  set(wrapper ${CMAKE_BINARY_DIR}/moc.sh)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc.sh.in ${wrapper} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  hc_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
endfunction()
