// The exchange lock of a device (sensor::ExchangeLock) as fcntl locks of one
// open file description (F_OFD_SETLK) on a file that every opener of the
// device shares. Byte 0 is the lock itself; a read lock on byte 1 marks an
// opener that waits for it. Such locks belong to one opening of the file, so
// they keep out other openings in the same process too, and they go with the
// file when it is closed, also when its process dies.
#pragma once

#include <memory>
#include <string>

#include "sensor/hid_platform.h"

namespace kestrova::platform {

// Opens `path` for locking (created with mode 0600 when `create` is set and it
// is missing; a symbolic link is never followed then). nullptr when the file
// cannot be opened or the system cannot lock it: the device then goes
// without the lock.
std::unique_ptr<sensor::ExchangeLock> OpenExchangeLock(const std::string& path, bool create);

}  // namespace kestrova::platform
