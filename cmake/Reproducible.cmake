# The shipped launcher is reproducible: two builds of one commit, in any two
# directories on any two machines, give the same bytes. What would differ:
#
#   - the build's own paths, which __FILE__ (in assertions, and wherever the
#     code names its own file) and any debug data would carry: both the source
#     and the build directory are mapped to "." for every file compiled;
#   - the PE header's link time stamp, which GNU ld writes unless told not to.
#
# The sources come in a fixed order already: file(GLOB) lists are sorted, and
# the targets name the rest explicitly. Nothing of the build machine's clock
# goes into the binary (the version resource's file date stays zero).
if(PND_SHIPPED)
  set(PND_REPRODUCIBLE_OPTIONS
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  add_compile_options(${PND_REPRODUCIBLE_OPTIONS})
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
