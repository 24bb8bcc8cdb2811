# Lays out the bundle TO as a second face of the bundle FROM: TO/Data links
# every entry of FROM/Data but those named in OWN (a comma-separated list,
# by default the start file mainData), which the data builder writes for TO on its own, and
# TO/Info.plist links FROM's. A locale's bundle is laid out so: it shares
# every file with the default one but the start scene that holds the
# profile locale and the files drawn with the locale's words.
if(NOT DEFINED OWN)
  set(OWN mainData)
endif()
string(REPLACE "," ";" OWN "${OWN}")
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO}/Data)
file(GLOB entries RELATIVE ${FROM}/Data ${FROM}/Data/*)
foreach(entry ${entries})
  list(FIND OWN "${entry}" own)
  if(own EQUAL -1)
    file(CREATE_LINK ${FROM}/Data/${entry} ${TO}/Data/${entry} SYMBOLIC)
  endif()
endforeach()
file(CREATE_LINK ${FROM}/Info.plist ${TO}/Info.plist SYMBOLIC)
