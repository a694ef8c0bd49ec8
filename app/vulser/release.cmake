# Packs the release: OUT/NAME/ holds PROGRAMS and DOCS, OUT/NAME.zip the
# same, and OUT/SHA256SUMS the zip's and the programs' hashes. The same input gives
# the same bytes in any folder, at any time, under any user, umask or time
# zone: the entries are sorted, their time is the last commit's (or
# SOURCE_DATE_EPOCH, or 1980-01-01 outside a git checkout), their modes are
# fixed, and nothing else about the files is stored.
# Usage: cmake -Dname=NAME -Dout=OUT -Dsource=SOURCE_DIR -Dprograms=FILE;...
#          -Ddocs=FILE;... -P release.cmake
cmake_minimum_required(VERSION 3.20)

# A zip's times (MS-DOS ones) start in 1980.
set(earliest 315532800)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a count of seconds since 1970")
  endif()
else()
  set(epoch ${earliest})
  find_program(git git)
  if(git)
    # Only the source's own checkout, whoever owns it (building it runs its
    # code anyway): a source tarball unpacked inside some other git work
    # tree builds with the fixed time too.
    set(git ${git} -c safe.directory=* -C ${source})
    execute_process(COMMAND ${git} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source}" source_real)
    endif()
    if(NOT failed AND top STREQUAL source_real)
      execute_process(COMMAND ${git} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endif()
if(epoch LESS earliest)
  set(epoch ${earliest})
endif()

find_program(zip zip)
if(NOT zip)
  message(FATAL_ERROR "Packing the release needs Info-ZIP's zip (Debian package zip)")
endif()

file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out}/${name})
set(read OWNER_READ GROUP_READ WORLD_READ)
file(COPY ${programs} ${docs} DESTINATION ${out}/${name} FILE_PERMISSIONS OWNER_WRITE ${read})
file(CHMOD ${out}/${name} PERMISSIONS OWNER_WRITE OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE ${read})

# The entries' names in the zip, sorted.
list(TRANSFORM programs REPLACE "^.*/" "${name}/" OUTPUT_VARIABLE programs)
list(TRANSFORM docs REPLACE "^.*/" "${name}/" OUTPUT_VARIABLE docs)
set(entries ${name}/ ${programs} ${docs})
list(SORT entries)
list(SORT programs)
execute_process(COMMAND touch --date=@${epoch} ${entries}
                WORKING_DIRECTORY ${out} COMMAND_ERROR_IS_FATAL ANY)
# -X: no owner, no extra times; each entry's one time is written in the
# time zone zip runs in.
set(ENV{TZ} UTC0)
execute_process(COMMAND ${zip} -q -X -9 ${name}.zip ${entries}
                WORKING_DIRECTORY ${out} COMMAND_ERROR_IS_FATAL ANY)

set(sums "")
foreach(file IN ITEMS ${name}.zip ${programs})
  file(SHA256 ${out}/${file} hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${out}/SHA256SUMS "${sums}")
