#pragma once
// The engine's one exception type. It carries nothing and is thrown by value
// from the few low-level operations that cannot report a result code (a
// value's text buffer that cannot be allocated, program arguments read
// before any were parsed, an impossible sub-storage window).
class ZOVException {};
