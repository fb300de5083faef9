# After the web link: copies the service worker and the manifest beside the page, the worker stamped
# with the list of files it caches and a digest of their contents.
#   cmake -DSITE=build/web/site -DPAGE=src/platform/backends/web -P tools/web/stamp_site.cmake
set(files index.html index.js index.wasm index.data manifest.webmanifest icon.svg)
configure_file("${PAGE}/manifest.webmanifest" "${SITE}/manifest.webmanifest" COPYONLY)
configure_file("${PAGE}/icon.svg" "${SITE}/icon.svg" COPYONLY)
set(all "")
set(list "")
foreach(f ${files})
  file(SHA256 "${SITE}/${f}" sum)
  string(APPEND all "${f} ${sum}\n")
  string(APPEND list "  \"./${f}\",\n")
endforeach()
string(SHA256 digest "${all}")
string(SUBSTRING "${digest}" 0 16 LOAF_SITE_VERSION)
set(LOAF_SITE_FILES "  \"./\",\n${list}")
configure_file("${PAGE}/sw.js.in" "${SITE}/sw.js" @ONLY)
