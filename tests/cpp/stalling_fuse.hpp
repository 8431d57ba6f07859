/*
 * Lets a test mount a pass-through folder and freeze callers of statfs at will. The constructor
 * mounts it and starts a thread that runs FUSE's multi-threaded loop, whose handlers turn a kernel
 * request into the matching system call on the backing path and return its result or a negated
 * errno. Test threads and handlers share the hold flag and the list of waiting callers, both under
 * one mutex. Destruction lets held callers go first, then unmounts and joins the loop.
 */
#pragma once
// A FUSE file system over a folder of the test's (every call passed through),
// whose statfs can be held: a held request has been read from the kernel and
// is not answered, so its caller waits in the kernel beyond any signal, as on
// a network home whose server went away. Served by threads of the test's
// process, which must be allowed to mount (own_mounts.hpp).
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stalling_fuse {

class Mount {
 public:
  // Serves `backing` at `at`; mounted() tells whether that worked.
  Mount(std::filesystem::path backing, const std::filesystem::path& at) : backing_(std::move(backing)) {
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&args, "stalling-fuse");
    // What the program writes is seen at once by whoever looks next.
    fuse_opt_add_arg(&args, "-oattr_timeout=0,entry_timeout=0,negative_timeout=0");
    static const fuse_operations ops = operations();
    // `this` comes back to the handlers as the context's private_data, which is how these
    // captureless functions find their Mount.
    fuse_ = fuse_new(&args, &ops, sizeof ops, this);
    fuse_opt_free_args(&args);
    // On failure mounted_ stays false and no thread starts, but fuse_ may already exist, so the
    // destructor checks the two separately.
    if (!fuse_ || fuse_mount(fuse_, at.c_str()) != 0) return;
    mounted_ = true;
    // Several workers serve requests, so one held statfs does not stop the other calls on the
    // mount.
    loop_ = std::thread([f = fuse_] { fuse_loop_mt(f, 0); });
  }
  ~Mount() {
    // A worker still waiting in statfs could not finish, and the join below would hang.
    answer_statfs();
    if (mounted_) {
      fuse_exit(fuse_);
      // Unmounting ends the workers' blocking reads from the kernel, so it has to come before the
      // join.
      fuse_unmount(fuse_);
      loop_.join();
    }
    if (fuse_) fuse_destroy(fuse_);
  }
  // FUSE and the running handlers hold this object's address, so it must stay where it was built.
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  bool mounted() const { return mounted_; }

  // From now on, each statfs waits unanswered until answer_statfs().
  void hold_statfs() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void answer_statfs() {
    {
      // The flag changes under the mutex so that a handler cannot test it, miss the notification
      // and then sleep on.
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    changed_.notify_all();
  }
  // The processes whose statfs waits unanswered.
  std::vector<pid_t> statfs_waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  // Works only on a thread that is handling a request, where FUSE has set the context.
  static Mount& self() { return *static_cast<Mount*>(fuse_get_context()->private_data); }
  // Plain concatenation, because `path` starts with a slash and the path operator `/` would drop
  // the backing folder: "/tmp/b" and "/a/x" give "/tmp/b/a/x".
  static std::string real(const char* path) { return self().backing_.string() + path; }
  // FUSE expects failures as negative errno values: -1 with ENOENT becomes -2, while a byte count
  // such as 100 passes unchanged.
  static int result(int value) { return value < 0 ? -errno : value; }

  static fuse_operations operations() {
    fuse_operations ops{};
    // `fi` is null when the request carries no open file; with one, the descriptor is used, which
    // still works after the name is gone.
    ops.getattr = [](const char* path, struct stat* st, fuse_file_info* fi) {
      return result(fi ? ::fstat(int(fi->fh), st) : ::lstat(real(path).c_str(), st));
    };
    ops.readlink = [](const char* path, char* buf, size_t size) {
      // readlink writes no terminator, so one byte of the buffer is kept for it; FUSE wants 0 for
      // success, not the length.
      const ssize_t n = ::readlink(real(path).c_str(), buf, size - 1);
      if (n < 0) return -errno;
      buf[n] = 0;
      return 0;
    };
    ops.mkdir = [](const char* path, mode_t mode) { return result(::mkdir(real(path).c_str(), mode)); };
    ops.unlink = [](const char* path) { return result(::unlink(real(path).c_str())); };
    ops.rmdir = [](const char* path) { return result(::rmdir(real(path).c_str())); };
    ops.symlink = [](const char* to, const char* path) { return result(::symlink(to, real(path).c_str())); };
    ops.rename = [](const char* from, const char* to, unsigned int flags) {
      // renameat2 carries the flags through, so a rename that must not replace its target keeps
      // that promise.
      return result(::renameat2(AT_FDCWD, real(from).c_str(), AT_FDCWD, real(to).c_str(), flags));
    };
    ops.link = [](const char* from, const char* to) { return result(::link(real(from).c_str(), real(to).c_str())); };
    ops.chmod = [](const char* path, mode_t mode, fuse_file_info* fi) {
      return result(fi ? ::fchmod(int(fi->fh), mode) : ::chmod(real(path).c_str(), mode));
    };
    ops.chown = [](const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
      return result(fi ? ::fchown(int(fi->fh), uid, gid) : ::lchown(real(path).c_str(), uid, gid));
    };
    ops.truncate = [](const char* path, off_t size, fuse_file_info* fi) {
      return result(fi ? ::ftruncate(int(fi->fh), size) : ::truncate(real(path).c_str(), size));
    };
    ops.open = [](const char* path, fuse_file_info* fi) {
      const int fd = ::open(real(path).c_str(), fi->flags);
      if (fd < 0) return -errno;
      // The descriptor lives in the file handle from open or create until release closes it.
      fi->fh = fd;
      return 0;
    };
    ops.create = [](const char* path, mode_t mode, fuse_file_info* fi) {
      const int fd = ::open(real(path).c_str(), fi->flags, mode);
      if (fd < 0) return -errno;
      fi->fh = fd;
      return 0;
    };
    ops.read = [](const char*, char* buf, size_t size, off_t at, fuse_file_info* fi) {
      return result(int(::pread(int(fi->fh), buf, size, at)));
    };
    ops.write = [](const char*, const char* buf, size_t size, off_t at, fuse_file_info* fi) {
      return result(int(::pwrite(int(fi->fh), buf, size, at)));
    };
    ops.statfs = [](const char* path, struct statvfs* st) {
      Mount& mount = self();
      {
        std::unique_lock lock(mount.mutex_);
        const pid_t caller = fuse_get_context()->pid;
        mount.waiting_.push_back(caller);
        // Waiting gives up the mutex, so the test can read the list or lift the hold. With no hold
        // the mutex is never given up here, and the caller's entry is gone before statfs_waiting()
        // can see it.
        mount.changed_.wait(lock, [&] { return !mount.holding_; });
        std::erase(mount.waiting_, caller);
      }
      return result(::statvfs(real(path).c_str(), st));
    };
    ops.release = [](const char*, fuse_file_info* fi) { return result(::close(int(fi->fh))); };
    ops.fsync = [](const char*, int data_only, fuse_file_info* fi) {
      return result(data_only ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
    };
    // Offset 0 in each fill call hands over the whole listing in one pass, so the offset asked for
    // is ignored.
    ops.readdir = [](const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
      DIR* dir = ::opendir(real(path).c_str());
      if (!dir) return -errno;
      while (const dirent* entry = ::readdir(dir)) fill(buf, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0));
      ::closedir(dir);
      return 0;
    };
    ops.access = [](const char* path, int mode) { return result(::access(real(path).c_str(), mode)); };
    ops.utimens = [](const char* path, const timespec times[2], fuse_file_info* fi) {
      return result(fi ? ::futimens(int(fi->fh), times)
                       : ::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
    };
    ops.fallocate = [](const char*, int mode, off_t at, off_t length, fuse_file_info* fi) {
      return result(::fallocate(int(fi->fh), mode, at, length));
    };
    return ops;
  }

  std::filesystem::path backing_;
  fuse* fuse_ = nullptr;
  bool mounted_ = false;
  std::thread loop_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  std::vector<pid_t> waiting_;
};

}  // namespace stalling_fuse
