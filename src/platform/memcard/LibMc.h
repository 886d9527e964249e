#pragma once
// The memory-card library of the main program. Each call but sceMcInit and
// sceMcSync issues one request to the card server (MCSERV) by a no-wait
// remote call and answers at once: 0 when the request was accepted, a
// negative value when it was refused (the library not started, another
// request still pending, a text or size that does not fit a request). At
// most one request is pending; sceMcSync reports whether it is done and
// with which result, and only then do the outputs (information fields,
// bytes read, directory entries, the previous directory) hold the answer.
#include <cstdint>

#include "platform/memcard/McCardStore.h"

// The library's start: binds the card server (waiting for it a few
// seconds). 0, or -1 when no card server answers.
int32_t sceMcInit();
// Forgets the binding and any pending request (the I/O processor's reboot,
// and tests).
void ResetMcLibrary();

using sceMcTblGetDir = mc::McDirEntry;

int32_t sceMcGetInfo(int32_t port, int32_t slot, int32_t* type, int32_t* freeClusters, int32_t* format);
int32_t sceMcOpen(int32_t port, int32_t slot, const char* name, int32_t mode);
int32_t sceMcClose(int32_t fd);
int32_t sceMcRead(int32_t fd, void* buffer, int32_t size);
int32_t sceMcWrite(int32_t fd, const void* buffer, int32_t size);
int32_t sceMcSeek(int32_t fd, int32_t offset, int32_t origin);
int32_t sceMcMkdir(int32_t port, int32_t slot, const char* name);
// currentDir (may be null) receives the directory that was current, at most
// 1024 bytes with the terminating zero.
int32_t sceMcChdir(int32_t port, int32_t slot, const char* newDir, char* currentDir);
int32_t sceMcGetDir(int32_t port, int32_t slot, const char* name, uint32_t mode, int32_t maxEntries,
                    sceMcTblGetDir* table);
int32_t sceMcRename(int32_t port, int32_t slot, const char* oldName, const char* newName);
int32_t sceMcDelete(int32_t port, int32_t slot, const char* name);
int32_t sceMcFormat(int32_t port, int32_t slot);
int32_t sceMcUnformat(int32_t port, int32_t slot);

enum : int32_t { kMcWait = 0, kMcNoWait = 1 };
// The pending request: 1 done (its command and result stored, the request
// no longer pending), 0 still running (kMcNoWait only), -1 none pending.
int32_t sceMcSync(int32_t mode, int32_t* command, int32_t* result);
// Returns once the pending request is done (at once when none is), so that
// a caller polling sceMcSync in its non-blocking mode sleeps between polls
// instead of spinning against the card server for the processor.
void McWaitForRequest();
