# Copies the built assemblies (*.dll) from FROM into TO.
file(GLOB assemblies ${FROM}/*.dll)
foreach(a ${assemblies})
  file(COPY ${a} DESTINATION ${TO})
endforeach()
