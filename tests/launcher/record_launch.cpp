// Stand-in for the system opener in tests. Writes, to the file named by PLAYNOOK_RECORD_FILE
// (through a temporary file and a rename, so a reader never sees half of it):
//   pid N / sid N / pgid N
//   null F        F: for each of fds 0, 1, 2, "1" when it is /dev/null, else "0"
//   fds N,N,...   descriptors above 2 that are open
//   arg TEXT      one line for each argument after argv[0], in order
// then exits with the status in PLAYNOOK_RECORD_EXIT (0 when unset).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool is_null_device(int fd) {
  struct stat fd_info {};
  struct stat null_info {};
  return ::fstat(fd, &fd_info) == 0 && ::stat("/dev/null", &null_info) == 0 && S_ISCHR(fd_info.st_mode) &&
         fd_info.st_rdev == null_info.st_rdev;
}

std::string open_descriptors_above_two() {
  std::string list;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= 2 || fd == own) continue;
    list += (list.empty() ? "" : ",") + std::to_string(fd);
  }
  ::closedir(dir);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = std::getenv("PLAYNOOK_RECORD_FILE");
  if (file == nullptr) return 2;
  // Gather before opening the output, which would otherwise show up among the descriptors.
  std::string fds = open_descriptors_above_two();
  std::string nulls;
  for (int fd = 0; fd <= 2; ++fd) nulls += is_null_device(fd) ? '1' : '0';
  std::string temporary = std::string(file) + ".part";
  {
    std::ofstream out(temporary);
    out << "pid " << ::getpid() << "\nsid " << ::getsid(0) << "\npgid " << ::getpgrp() << "\nnull " << nulls << "\nfds "
        << fds << "\n";
    for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
  }
  if (std::rename(temporary.c_str(), file) != 0) return 2;
  const char* status = std::getenv("PLAYNOOK_RECORD_EXIT");
  return status != nullptr ? std::atoi(status) : 0;
}
