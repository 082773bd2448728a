# Include roots: a target that compiles the system's own sources sees, in one folder of the
# build tree, only the folders and the single headers it may reach, as links into the source
# tree, so that an include going the wrong way does not compile. The includes stay written
# from the top of the tree ("zorv/zorv.h"). The layers, each reaching only those after it
# and the seams: app -> image -> zorv -> backend -> platform (README.md, "Where things are");
# tests/layers checks every include of the tree against the same rules, the stand-in's parts
# among them.

# The Windows calls as the programs see them (the stand-in's, or the real SDK's on Windows).
set(KORVATH_PLATFORM_API platform/windows.h platform/ddraw.h platform/wing.h platform/dsound.h)

# korvath_make_include_root(NAME OUT ENTRY...): the root NAME, holding each ENTRY, a folder or
# a file of the source tree named from its top ("zorv", "platform/windows.h"); its path in
# OUT. Made again at every configure, so that an entry taken out goes.
function(korvath_make_include_root name out)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  file(REMOVE_RECURSE ${root})  # the links themselves: what they point to stays
  foreach(entry IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${entry})
      message(FATAL_ERROR "include root ${name}: no ${entry} in the source tree")
    endif()
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# korvath_include_root(TARGET ENTRY...): TARGET includes a root of its own alone.
function(korvath_include_root target)
  korvath_make_include_root(${target} root ${ARGN})
  target_include_directories(${target} PRIVATE ${root})
endfunction()
