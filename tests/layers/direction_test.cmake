# The folders' direction, tried on the real compile commands: for every folder's library, a source that
# includes one header of each folder of src/ is compiled exactly as that library's own sources are. Headers of
# the library's own folder and of the folders below it must compile; a header of a folder above it must fail,
# and fail because the file is not there.
#
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DLAYERS=platform,core,...,app -DSCRATCH=<folder>
#         -P direction_test.cmake

foreach(var BUILD SOURCE LAYERS SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "direction_test: -D${var}=... is missing")
  endif()
endforeach()
string(REPLACE "," ";" LAYERS "${LAYERS}")
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})

# One compile command of each folder's library, as the build runs it.
file(READ ${BUILD}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  foreach(layer ${LAYERS})
    if(NOT DEFINED command_${layer} AND file MATCHES "^${SOURCE}/src/${layer}/[^/]+\\.cpp$"
       AND NOT file MATCHES "/main\\.cpp$")
      string(JSON command_${layer} GET "${commands}" ${i} command)
      string(JSON directory_${layer} GET "${commands}" ${i} directory)
    endif()
  endforeach()
endforeach()

# A header of each folder: its first, by name.
foreach(layer ${LAYERS})
  if(NOT DEFINED command_${layer})
    message(FATAL_ERROR "direction_test: no compile command for a source of src/${layer}/")
  endif()
  file(GLOB headers RELATIVE ${SOURCE}/src ${SOURCE}/src/${layer}/*.h)
  list(SORT headers)
  list(GET headers 0 header_${layer})
endforeach()

# The library's command with its own source swapped for the probe, checked for syntax only: no object, no
# dependency file and no cache, so the build folder is left as it was.
function(compile_probe layer probe result_var output_var)
  separate_arguments(args UNIX_COMMAND "${command_${layer}}")
  set(kept)
  set(skip FALSE)
  foreach(arg ${args})
    if(skip)
      set(skip FALSE)
    elseif(arg MATCHES "^(-o|-c|-MF|-MT|-MQ)$")
      set(skip TRUE)
    elseif(arg MATCHES "^-MM?D$" OR arg MATCHES "ccache$")
    else()
      list(APPEND kept ${arg})
    endif()
  endforeach()
  execute_process(COMMAND ${kept} -fsyntax-only ${probe}
                  WORKING_DIRECTORY ${directory_${layer}}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

set(faults 0)
set(layer_index 0)
foreach(layer ${LAYERS})
  set(header_index 0)
  foreach(folder ${LAYERS})
    set(header ${header_${folder}})
    set(probe ${SCRATCH}/${layer}_includes_${folder}.cpp)
    file(WRITE ${probe} "#include \"${header}\"\n")
    compile_probe(${layer} ${probe} result out)
    if(header_index LESS_EQUAL layer_index)
      if(NOT result EQUAL 0)
        message(SEND_ERROR "src/${layer}/ may include ${header} (a folder at or below it), but it fails:\n${out}")
        math(EXPR faults "${faults} + 1")
      endif()
    elseif(result EQUAL 0)
      message(SEND_ERROR "src/${layer}/ includes ${header}, a folder above it, and it compiles")
      math(EXPR faults "${faults} + 1")
    elseif(NOT out MATCHES "${header}: No such file or directory")
      message(SEND_ERROR "src/${layer}/ including ${header} fails, but not for the missing file:\n${out}")
      math(EXPR faults "${faults} + 1")
    else()
      message(STATUS "src/${layer}/ cannot include ${header}")
    endif()
    math(EXPR header_index "${header_index} + 1")
  endforeach()
  math(EXPR layer_index "${layer_index} + 1")
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes broke the folders' direction")
endif()
