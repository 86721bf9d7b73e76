#pragma once

// Binds the calling thread to the lowest-numbered processor the process may
// use. A failed query or an empty mask leaves the thread unbound.
void pinThreadToOneProcessor();
