// A switch of the POSIX backend for tests only: the fallback that reserves space without
// fallocate lives inside the backend, where no replacement Platform can reach it.
#pragma once

namespace talv {

// While set, the backend acts as on a file system without fallocate (ext3, many network and
// FUSE file systems) and reserves space by writing zeros.
void set_fallocate_unsupported(bool unsupported);

}  // namespace talv
