// A file system that slows down at a known point, as a drive does whose cache runs full: the
// first bytes of each file are written as fast as FUSE takes them, every byte beyond
// --slow-after is paced to --slow-rate MB/s. Files hold no data (reads give zeros), so that
// large runs need no memory. A file whose name contains "voll" refuses every write with
// ENOSPC, for the tests of an output file that fails while being written. With --endless, the
// free space reported is more bytes than 64 bits hold, as some network file systems claim;
// with --size-gib, a file system of that size, all of it free, as a large disk has.
// With --delay-us, every read and write takes that long and passes no cache, for the tests of
// latency; a file whose name contains "defekt" then fails every read with EIO, as a medium
// with bad sectors does. --read-delay-us and --write-delay-us delay only the one kind of
// request, for the tests that tell reading from writing by their speed.
//
//   slow_fs --slow-after=MIB --slow-rate=MBPS [--endless | --size-gib=N] [--delay-us=N]
//           [--read-delay-us=N] [--write-delay-us=N] MOUNTPOINT [FUSE options]
#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Settings {
  unsigned slowAfterMib = 0;
  unsigned slowRate = 0;          // MB/s; 0 = never slow
  int endless = 0;                // report 2^70 bytes free
  unsigned sizeGib = 0;           // report this size, all free
  unsigned delayMicros = 0;       // each read and write; 0 = none
  unsigned readDelayMicros = 0;   // each read, beside delayMicros
  unsigned writeDelayMicros = 0;  // each write, beside delayMicros
};
Settings settings;

struct File {
  off_t Size = 0;
  mode_t Mode = 0644;
  ino_t Inode = 0;
};
std::map<std::string, File> files;  // the root folder's files, by name with its "/"
std::mutex filesLock;
ino_t lastInode = 1;  // the root's

// A file keeps its number for its life, as a disk's file system keeps it: the runs check by it
// that the file they remove is the one they made, and the numbers FUSE would make up instead
// change whenever the kernel lets go of an unused inode.
void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  return nullptr;
}

void Sleep(double seconds) {
  timespec pause{static_cast<time_t>(seconds),
                 static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void Pace(std::size_t bytes) { Sleep(static_cast<double>(bytes) / (settings.slowRate * 1e6)); }

// The delay before a request's answer; with it, requests pass the kernel's cache, so that
// each one reaches us and takes its time.
void Delay(unsigned ownMicros) {
  const unsigned micros = settings.delayMicros + ownMicros;
  if (micros != 0) Sleep(micros / 1e6);
}

bool Delayed() {
  return settings.delayMicros != 0 || settings.readDelayMicros != 0 ||
         settings.writeDelayMicros != 0;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*) {
  std::memset(status, 0, sizeof *status);
  if (std::strcmp(path, "/") == 0) {
    status->st_mode = S_IFDIR | 0777;
    status->st_nlink = 2;
    status->st_ino = 1;
    return 0;
  }
  const std::lock_guard lock(filesLock);
  const auto file = files.find(path);
  if (file == files.end()) return -ENOENT;
  status->st_mode = S_IFREG | file->second.Mode;
  status->st_ino = file->second.Inode;
  status->st_nlink = 1;
  status->st_size = file->second.Size;
  status->st_blocks = (file->second.Size + 511) / 512;
  return 0;
}

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  fill(buffer, ".", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buffer, "..", nullptr, 0, FUSE_FILL_DIR_PLUS);
  const std::lock_guard lock(filesLock);
  for (const auto& [name, file] : files)
    fill(buffer, name.c_str() + 1, nullptr, 0, FUSE_FILL_DIR_PLUS);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* info) {
  info->direct_io = Delayed();
  const std::lock_guard lock(filesLock);
  files[path] = File{0, static_cast<mode_t>(mode & 07777), ++lastInode};
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  const std::lock_guard lock(filesLock);
  const auto file = files.find(path);
  if (file == files.end()) return -ENOENT;
  if ((info->flags & O_TRUNC) != 0) file->second.Size = 0;
  info->direct_io = Delayed();
  return 0;
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
  const std::lock_guard lock(filesLock);
  const auto file = files.find(path);
  if (file == files.end()) return -ENOENT;
  file->second.Size = size;
  return 0;
}

int Write(const char* path, const char*, std::size_t bytes, off_t offset, fuse_file_info*) {
  if (std::strstr(path, "voll") != nullptr) return -ENOSPC;
  Delay(settings.writeDelayMicros);
  {
    const std::lock_guard lock(filesLock);
    const auto file = files.find(path);
    if (file == files.end()) return -ENOENT;
    file->second.Size = std::max<off_t>(file->second.Size, offset + static_cast<off_t>(bytes));
  }
  const off_t slowFrom = static_cast<off_t>(settings.slowAfterMib) << 20;
  const off_t end = offset + static_cast<off_t>(bytes);
  if (settings.slowRate != 0 && end > slowFrom) {
    Pace(static_cast<std::size_t>(end - std::max(offset, slowFrom)));
  }
  return static_cast<int>(bytes);
}

int Read(const char* path, char* buffer, std::size_t bytes, off_t offset, fuse_file_info*) {
  Delay(settings.readDelayMicros);
  if (settings.delayMicros != 0 && std::strstr(path, "defekt") != nullptr) return -EIO;
  const std::lock_guard lock(filesLock);
  const auto file = files.find(path);
  if (file == files.end()) return -ENOENT;
  if (offset >= file->second.Size) return 0;
  const auto count = static_cast<std::size_t>(
      std::min<off_t>(static_cast<off_t>(bytes), file->second.Size - offset));
  std::memset(buffer, 0, count);
  return static_cast<int>(count);
}

int Unlink(const char* path) {
  const std::lock_guard lock(filesLock);
  return files.erase(path) == 1 ? 0 : -ENOENT;
}

int Rename(const char* from, const char* to, unsigned int) {
  const std::lock_guard lock(filesLock);
  const auto file = files.find(from);
  if (file == files.end()) return -ENOENT;
  const File moved = file->second;
  files.erase(file);
  files[to] = moved;
  return 0;
}

int Flush(const char*, fuse_file_info*) { return 0; }
int Sync(const char*, int, fuse_file_info*) { return 0; }
int Chmod(const char*, mode_t, fuse_file_info*) { return 0; }
int Utimens(const char*, const timespec*, fuse_file_info*) { return 0; }

int StatFs(const char*, struct statvfs* status) {
  *status = {};
  status->f_bsize = status->f_frsize = 1 << 20;
  if (settings.endless != 0) status->f_blocks = status->f_bfree = status->f_bavail = 1ULL << 50;
  if (settings.sizeGib != 0) {
    status->f_blocks = status->f_bfree = status->f_bavail = std::uint64_t{settings.sizeGib} << 10;
  }
  status->f_namemax = 255;
  return 0;
}

const fuse_opt kOptions[] = {
    {"--slow-after=%u", offsetof(Settings, slowAfterMib), 0},
    {"--slow-rate=%u", offsetof(Settings, slowRate), 0},
    {"--endless", offsetof(Settings, endless), 1},
    {"--size-gib=%u", offsetof(Settings, sizeGib), 0},
    {"--delay-us=%u", offsetof(Settings, delayMicros), 0},
    {"--read-delay-us=%u", offsetof(Settings, readDelayMicros), 0},
    {"--write-delay-us=%u", offsetof(Settings, writeDelayMicros), 0},
    FUSE_OPT_END,
};

}  // namespace

int main(int argc, char** argv) {
  fuse_args args = FUSE_ARGS_INIT(argc, argv);
  if (fuse_opt_parse(&args, &settings, kOptions, nullptr) != 0) return 2;
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.create = Create;
  operations.open = Open;
  operations.truncate = Truncate;
  operations.write = Write;
  operations.read = Read;
  operations.unlink = Unlink;
  operations.rename = Rename;
  operations.flush = Flush;
  operations.fsync = Sync;
  operations.chmod = Chmod;
  operations.utimens = Utimens;
  operations.statfs = StatFs;
  const int result = fuse_main(args.argc, args.argv, &operations, nullptr);
  fuse_opt_free_args(&args);
  return result;
}
