// Whether another processor is free at this moment, for the raster read's second thread. Where
// every processor this process may run on is busy (a batch running one tool per processor, for
// one), a second thread would only take turns with the others and cost its own start and copies.
#pragma once

namespace textio {

// True when fewer threads are running or ready to run on the whole system than there are
// processors this process may use; also when the system does not say.
bool anotherProcessorFree();

}  // namespace textio
