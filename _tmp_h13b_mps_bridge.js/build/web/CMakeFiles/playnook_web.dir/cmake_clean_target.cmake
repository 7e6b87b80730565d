file(REMOVE_RECURSE
  "libplaynook_web.a"
)
