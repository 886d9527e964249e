#pragma once
// libsdr, the main program's remote access to the sound device through the
// sound driver module (SdrDrv.h). One call at a time across the program's
// threads.
#include <cstdint>

// Binds the driver's server: 0, or a negative result when the driver is not
// resident (or the test seam makes it fail).
int32_t sceSdRemoteInit();

// Runs the driver command with its arguments. With wait 1 the call blocks
// and answers the command's result (the device's result or the value read);
// with wait 0 it answers 0 at once and the next call waits for it first.
// A call that cannot be made answers -1.
int32_t sceSdRemote(int32_t wait, int32_t command, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                    uint32_t d = 0, uint32_t e = 0, uint32_t f = 0);

// Test seam: the next sceSdRemoteInit calls fail while set.
void SetSdRemoteInitFailure(bool fail);
