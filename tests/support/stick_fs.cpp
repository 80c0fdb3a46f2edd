// A USB stick as people format them, small enough for a test: a file cannot grow past
// --file-limit bytes (a write across it comes back short, the next one "file too large", as
// FAT32 does at 4 GiB - 1), space is handed out in clusters, and the free space reported is
// what the clusters leave, as a stick reports it. The data is kept in memory. With --holds
// below --capacity the stick is a counterfeit: it reports the capacity, but keeps only
// --holds MiB, and a cluster beyond that lands on the one that many MiB before it. --rate
// paces writes to that many MB/s, for tests that stop a run on the way.
//
//   stick_fs --capacity=MIB --file-limit=BYTES [--holds=MIB] [--rate=MBPS] MOUNTPOINT [FUSE
//   options]
#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr off_t kClusterBytes = 65536;

struct Settings {
  unsigned capacityMib = 0;
  unsigned long fileLimit = 0;  // bytes
  unsigned holdsMib = 0;        // 0: all of the capacity
  unsigned rate = 0;            // MB/s; 0: as fast as FUSE goes
};
Settings settings;

struct File {
  off_t Size = 0;
  std::vector<off_t> Clusters;  // the cluster numbers holding the file, in order
  ino_t Inode = 0;
};

struct Stick {
  std::map<std::string, File> Files;  // the root folder's, by name with its "/"
  std::set<off_t> FreeClusters;
  std::vector<char> Cells;  // what the stick really holds
  std::mutex Lock;
  ino_t LastInode = 1;  // the root's
};
Stick* stick = nullptr;

// A file keeps its number for its life, as a disk's file system keeps it: the runs check by it
// that the file they remove is the one they made, and the numbers FUSE would make up instead
// change whenever the kernel lets go of an unused inode.
void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  return nullptr;
}

void Pace(std::size_t bytes) {
  if (settings.rate == 0) return;
  const double seconds = static_cast<double>(bytes) / (settings.rate * 1e6);
  timespec pause{static_cast<time_t>(seconds),
                 static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Where byte `offset` of the file lies in the stick's memory.
std::size_t CellOf(const File& file, off_t offset) {
  const off_t address =
      file.Clusters[static_cast<std::size_t>(offset / kClusterBytes)] * kClusterBytes +
      offset % kClusterBytes;
  return static_cast<std::size_t>(address % static_cast<off_t>(stick->Cells.size()));
}

void Release(File& file, off_t keepBytes) {
  const auto keep = static_cast<std::size_t>((keepBytes + kClusterBytes - 1) / kClusterBytes);
  while (file.Clusters.size() > keep) {
    stick->FreeClusters.insert(file.Clusters.back());
    file.Clusters.pop_back();
  }
}

// Gives the file clusters up to `bytes`, the lowest free first, as far as there are any;
// returns the bytes it can hold now.
off_t Grow(File& file, off_t bytes) {
  while (static_cast<off_t>(file.Clusters.size()) * kClusterBytes < bytes &&
         !stick->FreeClusters.empty()) {
    file.Clusters.push_back(*stick->FreeClusters.begin());
    stick->FreeClusters.erase(stick->FreeClusters.begin());
  }
  return std::min(bytes, static_cast<off_t>(file.Clusters.size()) * kClusterBytes);
}

File* Find(const char* path) {
  const auto file = stick->Files.find(path);
  return file == stick->Files.end() ? nullptr : &file->second;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*) {
  std::memset(status, 0, sizeof *status);
  if (std::strcmp(path, "/") == 0) {
    status->st_mode = S_IFDIR | 0777;
    status->st_nlink = 2;
    status->st_ino = 1;
    return 0;
  }
  const std::lock_guard lock(stick->Lock);
  const File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  status->st_mode = S_IFREG | 0644;
  status->st_ino = file->Inode;
  status->st_nlink = 1;
  status->st_size = file->Size;
  status->st_blocks = static_cast<blkcnt_t>(file->Clusters.size()) * (kClusterBytes / 512);
  return 0;
}

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  fill(buffer, ".", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buffer, "..", nullptr, 0, FUSE_FILL_DIR_PLUS);
  const std::lock_guard lock(stick->Lock);
  for (const auto& [name, file] : stick->Files) {
    fill(buffer, name.c_str() + 1, nullptr, 0, FUSE_FILL_DIR_PLUS);
  }
  return 0;
}

int Create(const char* path, mode_t, fuse_file_info*) {
  const std::lock_guard lock(stick->Lock);
  if (File* file = Find(path)) Release(*file, 0);
  stick->Files[path] = File{0, {}, ++stick->LastInode};
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  const std::lock_guard lock(stick->Lock);
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  if ((info->flags & O_TRUNC) != 0) {
    Release(*file, 0);
    file->Size = 0;
  }
  return 0;
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
  const std::lock_guard lock(stick->Lock);
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  if (size > static_cast<off_t>(settings.fileLimit)) return -EFBIG;
  if (size > file->Size && Grow(*file, size) < size) return -ENOSPC;
  Release(*file, size);
  file->Size = size;
  return 0;
}

int Write(const char* path, const char* data, std::size_t bytes, off_t offset, fuse_file_info*) {
  {
    const std::lock_guard lock(stick->Lock);
    File* file = Find(path);
    if (file == nullptr) return -ENOENT;
    const auto limit = static_cast<off_t>(settings.fileLimit);
    if (offset >= limit) return -EFBIG;
    const off_t end = Grow(*file, std::min(offset + static_cast<off_t>(bytes), limit));
    if (end <= offset) return -ENOSPC;
    for (off_t at = offset; at < end; ++at) stick->Cells[CellOf(*file, at)] = data[at - offset];
    file->Size = std::max(file->Size, end);
    bytes = static_cast<std::size_t>(end - offset);
  }
  Pace(bytes);
  return static_cast<int>(bytes);
}

int Read(const char* path, char* buffer, std::size_t bytes, off_t offset, fuse_file_info*) {
  const std::lock_guard lock(stick->Lock);
  const File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  if (offset >= file->Size) return 0;
  const off_t end = std::min(file->Size, offset + static_cast<off_t>(bytes));
  for (off_t at = offset; at < end; ++at) buffer[at - offset] = stick->Cells[CellOf(*file, at)];
  return static_cast<int>(end - offset);
}

int Unlink(const char* path) {
  const std::lock_guard lock(stick->Lock);
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  Release(*file, 0);
  stick->Files.erase(path);
  return 0;
}

int Flush(const char*, fuse_file_info*) { return 0; }
int Sync(const char*, int, fuse_file_info*) { return 0; }
int Chmod(const char*, mode_t, fuse_file_info*) { return 0; }
int Utimens(const char*, const timespec*, fuse_file_info*) { return 0; }

int StatFs(const char*, struct statvfs* status) {
  *status = {};
  const std::lock_guard lock(stick->Lock);
  status->f_bsize = status->f_frsize = kClusterBytes;
  status->f_blocks = (off_t{settings.capacityMib} << 20) / kClusterBytes;
  status->f_bfree = status->f_bavail = stick->FreeClusters.size();
  status->f_namemax = 255;
  return 0;
}

const fuse_opt kOptions[] = {
    {"--capacity=%u", offsetof(Settings, capacityMib), 0},
    {"--file-limit=%lu", offsetof(Settings, fileLimit), 0},
    {"--holds=%u", offsetof(Settings, holdsMib), 0},
    {"--rate=%u", offsetof(Settings, rate), 0},
    FUSE_OPT_END,
};

}  // namespace

int main(int argc, char** argv) {
  fuse_args args = FUSE_ARGS_INIT(argc, argv);
  if (fuse_opt_parse(&args, &settings, kOptions, nullptr) != 0) return 2;
  if (settings.capacityMib == 0 || settings.fileLimit == 0) return 2;
  Stick memory;
  const unsigned holds = settings.holdsMib == 0 ? settings.capacityMib : settings.holdsMib;
  memory.Cells.assign(std::size_t{holds} << 20, 0);
  const off_t clusters = (off_t{settings.capacityMib} << 20) / kClusterBytes;
  for (off_t cluster = 0; cluster < clusters; ++cluster) memory.FreeClusters.insert(cluster);
  stick = &memory;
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
  operations.flush = Flush;
  operations.fsync = Sync;
  operations.chmod = Chmod;
  operations.utimens = Utimens;
  operations.statfs = StatFs;
  const int result = fuse_main(args.argc, args.argv, &operations, nullptr);
  fuse_opt_free_args(&args);
  return result;
}
