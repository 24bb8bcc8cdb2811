# Copies the built assemblies (*.dll) from FROM into TO, each with its debug
# symbols (*.dll.mdb) when there are any, so managed stack traces name files
# and lines.
file(GLOB assemblies ${FROM}/*.dll)
foreach(a ${assemblies})
  file(COPY ${a} DESTINATION ${TO})
  if(EXISTS ${a}.mdb)
    file(COPY ${a}.mdb DESTINATION ${TO})
  endif()
endforeach()
