# Flags every target of the project gets: warnings are errors in our own code,
# and the sanitizer build stops at the first report.
function(qv_project_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QV_FUZZ)
    # The fuzz build instruments everything for coverage; clang's warnings differ
    # from the compiler CI gates on, so they are not errors here.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-omit-frame-pointer -g)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  else()
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
