# The folders of src/ are layers, from the bottom up:
#   base    fatal errors, text helpers, the file copy, the run settings
#   deck    the input deck: header reader, netlist copy, IBIS file header
#   pins    the pin list, its queries and the model registry
#   netlist_checks  the checks of the netlist against the pin list, made
#           once before any job
#   exec    running jobs: the simulators' process groups, the scheduler,
#           the run's progress
#   plan    the simulator decks: the deck frame, the DC and transient bodies
#   results the simulators' printed output read back
#   ibis    the table of curves, the model driver, the IBIS tables and the
#           checks of the results
#   self_check  the self-check (--check): the IBIS file read back, its
#           behavioural circuit, the transistor-side check decks, the check
#           jobs, the comparison and the report
#   rules   the IBIS rules run on every file written (the self-check's
#           reader of the file, no simulation)
#   run     the run driver (main.cpp on top of it is the program)
# Each is a static library that links only the layers below it, and each
# sees only its own headers and those below: its include path is a folder
# of links made for it here, so including a higher layer's header is a
# build error.
set(TARSEL_LAYERS base deck pins netlist_checks exec plan results ibis self_check rules run)

# Defines the libraries <prefix>_base ... <prefix>_run from the sources in
# TARSEL_TOP/src; <prefix>_run brings all of them.
function(tarsel_add_layers prefix)
  set(below "")
  foreach(layer ${TARSEL_LAYERS})
    set(incdir ${CMAKE_BINARY_DIR}/layers/${prefix}/${layer})
    file(MAKE_DIRECTORY ${incdir})
    if(NOT EXISTS ${incdir}/${layer})
      file(CREATE_LINK ${TARSEL_TOP}/src/${layer} ${incdir}/${layer} SYMBOLIC)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${TARSEL_TOP}/src/${layer}/*.cpp)
    list(REMOVE_ITEM sources ${TARSEL_TOP}/src/run/main.cpp)
    add_library(${prefix}_${layer} STATIC ${sources})
    target_include_directories(${prefix}_${layer} PUBLIC ${incdir})
    if(below)
      target_link_libraries(${prefix}_${layer} PUBLIC ${below})
    endif()
    set(below ${prefix}_${layer})
  endforeach()
endfunction()
