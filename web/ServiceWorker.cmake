# Writes the page's service worker (service-worker.js) from its template:
# the list of the page's files, and a cache name from the project's version
# and a digest of those files, so that a new build replaces the kept copy.
#   cmake -DTEMPLATE=<service-worker.js> -DOUTPUT=<file> -DPAGE_DIR=<folder>
#         -DVERSION=<x.y.z> -DFILES=<name>,<name>... -P ServiceWorker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
set(list "'./'")
foreach(name IN LISTS FILES)
  file(SHA256 ${PAGE_DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND list ", './${name}'")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 16 all)
set(PAGE_CACHE_VERSION "${VERSION}-${all}")
set(PAGE_FILE_LIST "${list}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
