// What the layer settles about its process before it connects the standard streams: faults of
// the operating system on a write come back as failed calls, not as signals.
#pragma once

namespace textio {

void prepareProcess();

}  // namespace textio
