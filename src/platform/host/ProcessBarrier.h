#pragma once
// A memory barrier the system imposes on every running thread of the
// process at once, so that code on the hot side of a handshake needs only
// the compiler's ordering while the rare side pays for both.

// Asks the system for the barrier; false where it cannot give it (then
// both sides of a handshake need their own full fences).
bool RegisterProcessBarrier();
// Runs the barrier on every thread of the process; false when it failed.
// Only meaningful after RegisterProcessBarrier answered true.
bool RunProcessBarrier();
