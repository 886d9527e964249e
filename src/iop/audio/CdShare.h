#pragma once
// The disc drive shared between the stream threads and the program: one
// semaphore, taken for each read and given back after it. Without the
// semaphore (before IoInit, after IoShutdown) every call returns at once.
#include <cstdint>

namespace zovaudio {

extern int32_t giCdSema;  // 0 when absent

int32_t IoInit();
int32_t IoShutdown();
// The program's side: waits for the drive to finish ("GAME: Wait for
// CDSync" at each busy poll, giving the processor up), then takes the drive.
int32_t IoRequestCD();
int32_t IoReturnCD();
// The stream threads' side: the same wait without the message.
int32_t StreamIoRequestCD();
int32_t StreamIoReturnCD();

}  // namespace zovaudio
