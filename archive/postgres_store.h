// The archive on a PostgreSQL server that several stations share, through
// libpq: values go both ways in the binary format, so every double arrives
// and comes back bit for bit (-0, denormals), and the connection settings are
// handed over as separate values, never pasted into a connection string.
//
// Its tables are named kestrova_*, so the database can hold other things. The
// first writer makes them, under an advisory lock so that two stations that
// start together do not collide. Nothing waits on the server without a
// bound: the connection does not block, every answer is polled for up to a
// time limit and the store's Interrupt() ends a wait at once (a server whose
// processes are stopped, the host still acknowledging, neither answers nor
// closes); past the bound the connection is given up and the archive is
// unreachable, which the writer's status says.
#pragma once

#include <memory>

#include "archive/archive_settings.h"
#include "archive/archive_store.h"

namespace kestrova::archive {

std::unique_ptr<ArchiveStore> OpenPostgresStore(const ArchiveSettings& settings, StoreRole role);

}  // namespace kestrova::archive
