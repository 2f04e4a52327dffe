# cmake -DMSI=FILE -DMSIINFO=PATH -DMSIBUILD=PATH "-DCONDITIONS=ID=CONDITION,..." -P
# component_conditions.cmake: sets the Condition of each named component in the package's
# Component table (wixl writes none).
execute_process(COMMAND ${MSIINFO} export ${MSI} Component OUTPUT_VARIABLE table
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "msiinfo export ${MSI} Component: ${rc}")
endif()
string(REPLACE "," ";" CONDITIONS "${CONDITIONS}")
foreach(pair IN LISTS CONDITIONS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
  set(id "${CMAKE_MATCH_1}")
  set(condition "${CMAKE_MATCH_2}")
  # Component, ComponentId, Directory_, Attributes, Condition, KeyPath
  string(REGEX REPLACE "(\n${id}\t[^\t]*\t[^\t]*\t[^\t]*\t)[^\t]*\t" "\\1${condition}\t" new
         "${table}")
  if(new STREQUAL table)
    message(FATAL_ERROR "${MSI}: no component ${id}")
  endif()
  set(table "${new}")
endforeach()
get_filename_component(folder ${MSI} DIRECTORY)
file(WRITE ${folder}/Component.idt "${table}")
execute_process(COMMAND ${MSIBUILD} ${MSI} -i ${folder}/Component.idt RESULT_VARIABLE rc)
file(REMOVE ${folder}/Component.idt)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "msibuild ${MSI} -i Component.idt: ${rc}")
endif()
