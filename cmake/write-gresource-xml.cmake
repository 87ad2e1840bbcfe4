# Lists every file of the built page under the /com/merobin/tonvela/page prefix, compressed.
file(GLOB_RECURSE files RELATIVE ${UI_OUT} ${UI_OUT}/*)
list(SORT files)
set(body "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/merobin/tonvela/page\">\n")
foreach(f IN LISTS files)
  string(APPEND body "    <file compressed=\"true\">${f}</file>\n")
endforeach()
string(APPEND body "  </gresource>\n</gresources>\n")
file(WRITE ${XML} "${body}")
