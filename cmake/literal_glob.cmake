# now_literal_glob(OUT PATH): PATH as a globbing expression that matches
# PATH alone: a folder named "c++ [1]" would otherwise be a pattern.
function(now_literal_glob out path)
  string(REGEX REPLACE "([][*?])" "[\\1]" escaped "${path}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()
