/*
 * Finds the maps of one file in the process's own map list, by device and inode rather than by
 * name, and tells the kernel to drop their pages.
 */
#include "platform/MappedFilePages.h"

#include <QFile>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>

namespace platform {

void releaseMappedFilePages(const QString& path) {
  struct stat file {};
  if (::stat(QFile::encodeName(path).constData(), &file) != 0) return;
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long first = 0;
    unsigned long last = 0;
    unsigned long offset = 0;
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long inode = 0;
    char access[8] = {};
    const bool whole = std::strchr(line, '\n') != nullptr;
    // The device numbers are hexadecimal in this list and the inode decimal. Writable maps are
    // passed over, as in "rw-p", because dropping the pages of a private one would lose its
    // changes.
    if (std::sscanf(line, "%lx-%lx %7s %lx %x:%x %lu", &first, &last, access, &offset, &major, &minor,
                    &inode) == 7 &&
        inode == file.st_ino && major == ::major(file.st_dev) && minor == ::minor(file.st_dev) &&
        access[1] != 'w' && last > first)
      ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    // The rest of a line longer than the buffer is no new line.
    while (!whole && std::fgets(line, sizeof line, maps) && !std::strchr(line, '\n')) {
    }
  }
  std::fclose(maps);
}

}  // namespace platform
